#include "engine/skin/skinio.h"

namespace tev::detail {

struct SkinReadSession::State {
    const AutoStream* stream;
    std::vector<u8> kinds;
};

namespace {

// Innermost last: a reader of one stream may read another stream's objects in between.
std::vector<SkinReadSession::State*> g_sessions;

} // namespace

SkinReadSession::SkinReadSession(AutoStream& s)
{
    for (auto it = g_sessions.rbegin(); it != g_sessions.rend(); ++it) {
        if ((*it)->stream == &s) {
            m_state = *it;
            m_owner = false;
            return;
        }
    }
    m_state = new State{&s, {}};
    m_owner = true;
    g_sessions.push_back(m_state);
}

SkinReadSession::~SkinReadSession()
{
    if (!m_owner)
        return;
    g_sessions.erase(std::find(g_sessions.begin(), g_sessions.end(), m_state));
    delete m_state;
}

SkinReadSession::Kind SkinReadSession::kind(int id) const
{
    if (id < 0 || static_cast<std::size_t>(id) >= m_state->kinds.size())
        return unknown;
    return static_cast<Kind>(m_state->kinds[static_cast<std::size_t>(id)]);
}

void SkinReadSession::mark(int id, Kind kind)
{
    auto* stream = const_cast<AutoStream*>(m_state->stream);
    if (id < 0 || static_cast<u32>(id) >= stream->size())
        stream->error("bad reference id.");
    const auto index = static_cast<std::size_t>(id);
    if (index >= m_state->kinds.size())
        m_state->kinds.resize(std::max(index + 1, m_state->kinds.size() * 2), unknown);
    m_state->kinds[index] = kind;
}

int peek_id(AutoStream& s)
{
    const int id = s.read_id();
    const u32 origin = SO_CURRENT;
    s.seek(-4, origin);
    return id;
}

void check_name_id(AutoStream& s)
{
    SkinReadSession session(s);
    const int id = peek_id(s);
    if (id < 0)
        return;
    if (s.find_object(id)) {
        const auto kind = session.kind(id);
        if (kind == SkinReadSession::object || kind == SkinReadSession::counter)
            s.error("bad name reference.");
        return;
    }
    session.mark(id, SkinReadSession::name);
}

void check_object_id(BStream& s)
{
    SkinReadSession session(s);
    const int id = peek_id(s);
    if (id < 0)
        return;
    if (s.find_object(id)) {
        if (session.kind(id) != SkinReadSession::object)
            s.error("bad object reference.");
        return;
    }
    // Marked before the record is read, so that references back to it from inside are known.
    session.mark(id, SkinReadSession::object);
    // The type name follows a new object id.
    s.read_id();
    try {
        check_name_id(s);
    } catch (...) {
        const u32 origin = SO_CURRENT;
        s.seek(-4, origin);
        throw;
    }
    const u32 origin = SO_CURRENT;
    s.seek(-4, origin);
}

void read_identity(BStream& s, SharedObject& object)
{
    SkinReadSession session(s);
    const int id = peek_id(s);
    if (id >= 0) {
        if (s.find_object(id))
            s.error("count block of another object.");
        session.mark(id, SkinReadSession::counter);
    }
    object.SharedObject::read(s);
}

void read_handle_counter(BStream& s, SharedObject& object)
{
    SkinReadSession session(s);
    const int id = s.read_id();
    // A block seen before changes nothing: the handle uses the object's own block.
    if (id >= 0 && !s.find_object(id)) {
        session.mark(id, SkinReadSession::counter);
        s.bind(object.counter(), id);
    }
}

} // namespace tev::detail
