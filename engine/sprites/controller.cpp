/*
 * Runs the life cycle of the objects that alter a sprite. A controller applies its effect at start
 * and, unless momentary, again on each update, while stop reverts it only if it is fleeting. A
 * deformer passes a vertex on to deform only while it is active. Derived classes supply the effect
 * by overriding apply and revert, or deform.
 */
#include "engine/sprites/controller.h"

#include "engine/base/storage.h"
#include "engine/base/stream.h"
#include "engine/skin/skinreader.h"

namespace tev {

// ---------------------------------------------------------------------------------------------
// SpriteController

void SpriteController::write(BStream& s) const
{
    AutoStream& out = s;
    write_version(s, 2);
    SpriteBase::write(s);
    out << m_momentary << m_fleeting;
}

void SpriteController::read(BStream& s)
{
    AutoStream& in = s;
    const u8 version = read_version(s, 2);
    SpriteBase::read(s);
    // Version 0 records hold neither flag and version 1 only the first; a flag not in the record
    // keeps its present value.
    if (version >= 1)
        in >> m_momentary;
    if (version >= 2)
        in >> m_fleeting;
}

void SpriteController::load(const SkinPath& path)
{
    SpriteBase::load(path);
    SkinPath p(path);
    static const StrCache k_momentary("momentary");
    static const StrCache k_fleeting("fleeting");
    read_skin_child(p, k_momentary, m_momentary);
    read_skin_child(p, k_fleeting, m_fleeting);
}

bool SpriteController::is_finished()
{
    if (m_transient || !is_active(false))
        return true;
    return SpriteBase::is_finished();
}

void SpriteController::update(const int& time)
{
    SpriteBase::update(time);
    if (!m_momentary)
        apply();
}

void SpriteController::start()
{
    SpriteBase::start();
    // For a momentary controller this is the one application that start and update make.
    apply();
}

void SpriteController::stop()
{
    if (m_fleeting)
        revert();
}

// ---------------------------------------------------------------------------------------------
// SpriteDeformer

void SpriteDeformer::write(BStream& s) const
{
    write_version(s, 0);
    SpriteBase::write(s);
}

void SpriteDeformer::read(BStream& s)
{
    read_version(s, 0);
    SpriteBase::read(s);
}

void SpriteDeformer::apply(Vertex& vertex)
{
    if (is_active(false))
        deform(vertex);
}

} // namespace tev
