#include "engine/skin/skinreader.h"

#include <utility>

#include "engine/base/stream.h"
#include "engine/skin/skin.h"
#include "engine/skin/skinatom.h"
#include "engine/skin/skinkindvalues.h"

namespace tev {

void SkinIO::load(const SkinPath&) {}

void AdvSkinIO::load(const SkinPath& path)
{
    if (&path != &m_skin_path)
        m_skin_path = path;
}

void AdvSkinIO::write(BStream& s) const { static_cast<AutoStream&>(s) << m_skin_path; }

void AdvSkinIO::read(BStream& s)
{
    SkinPath path;
    static_cast<AutoStream&>(s) >> path;
    m_skin_path = std::move(path);
    load(m_skin_path);
}

void read_skin_text(const SkinPath& path, std::string& out)
{
    std::string text = skin_value(path);
    out.swap(text);
}

const ConstantAtom* read_skin_constant(const SkinPath& path, std::string& out)
{
    if (Skin* skin = Skin::instance())
        return skin->constant_or_value(out, path);
    // Fails as every read without a skin service does.
    read_skin_text(path, out);
    return nullptr;
}

bool skin_values_constant(const SkinPath& path, std::initializer_list<StrCache> keys)
{
    Skin* skin = Skin::instance();
    if (!skin)
        return false;
    for (const StrCache& key : keys) {
        const SkinNode* node = skin->find_node(path + key, true);
        if (!node || !node->value().atom() || !node->value().atom()->is_constant())
            return false;
    }
    return true;
}

bool skin_node_exists(const SkinPath& path, bool need_value)
{
    Skin* skin = Skin::instance();
    return skin && skin->find_node(path, need_value);
}

void skin_child_ids(const SkinPath& path, std::vector<StrCache>& out, const std::string& tag)
{
    if (Skin* skin = Skin::instance())
        skin->enum_ids(path, out, tag);
}

SkinChildIterator::SkinChildIterator(const SkinPath& path, const std::string& tag) : m_path(path)
{
    skin_child_ids(path, m_ids, tag);
    if (valid())
        m_path.push_back(m_ids[m_index]);
}

void SkinChildIterator::next()
{
    if (!valid())
        return;
    m_path.pop_back();
    ++m_index;
    if (valid())
        m_path.push_back(m_ids[m_index]);
}

} // namespace tev
