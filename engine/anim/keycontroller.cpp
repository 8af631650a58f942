/*
 * Writes and reads the record layers of the keyed controllers, decides which keys a timer
 * coefficient has passed, and registers the animation types. A pass needs a fixed order: mode
 * classifies the step, passes tests the keys under that mode, and finish then stores the
 * coefficient. Calling finish earlier would overwrite the previous coefficient and the direction
 * that passes still reads.
 */
#include "engine/anim/keycontroller.h"

#include <cmath>

#include "engine/anim/curveeffect.h"
#include "engine/anim/emitter.h"
#include "engine/anim/effecttypes.h"
#include "engine/anim/sckspline.h"
#include "engine/base/abstractclass.h"
#include "engine/base/enumdesc.h"
#include "engine/base/storage.h"
#include "engine/base/stream.h"

namespace tev {

// ---------------------------------------------------------------------------------------------
// KeyController

void KeyController::write(BStream& s) const
{
    write_version(s, 1);
    SpriteController::write(s);
}

void KeyController::read(BStream& s)
{
    read_version(s, 1, 1);
    SpriteController::read(s);
}

// ---------------------------------------------------------------------------------------------
// SCProperty

void SCProperty::write(BStream& s) const
{
    write_version(s, 10);
    KeyController::write(s);
    static_cast<AutoStream&>(s) << m_property;
}

void SCProperty::read(BStream& s)
{
    AutoStream& in = s;
    const u8 version = read_version(s, 10);
    // Both branches end at the property id, so the read after them serves old and new records
    // alike.
    if (version >= 10) {
        KeyController::read(s);
    } else {
        u8 skipped;
        in >> skipped;
        SpriteController::read(s);
    }
    in >> m_property;
}

void SCProperty::load(const SkinPath& path)
{
    KeyController::load(path);
    SkinPath p(path);
    static const StrCache k_property("property");
    read_skin_child(p, k_property, m_property);
}

// ---------------------------------------------------------------------------------------------
// KeyPass

KeyPass::Mode KeyPass::mode(float c) const
{
    // Tested before the direction, so a jump from 0.9 to 0.1 counts as a loop's wrap, while 0.9 to
    // 0.8 going forwards is a turn.
    if (std::fabs(c - m_last) > 0.5f)
        return Mode::wrap;
    if ((!m_reversed && m_last > c) || (m_reversed && c > m_last))
        return Mode::turn;
    return Mode::normal;
}

bool KeyPass::passes(Mode mode, float c, float k) const
{
    const float p = m_last;
    switch (mode) {
    case Mode::normal:
        // The previous end is open: a step from 0.2 to 0.5 fires a key at 0.5, and the next step,
        // starting from 0.5, leaves it out.
        return m_reversed ? (c <= k && k < p) : (p < k && k <= c);
    case Mode::wrap:
        // Going forwards from 0.9 to 0.1, the keys above 0.9 and those up to 0.1 fire.
        return m_reversed ? (k < p || k >= c) : (k > p || k <= c);
    case Mode::turn:
        // Going forwards from 0.9 to 0.8, the keys from 0.8 up fire, and one crossed both ways
        // within the step fires once.
        return m_reversed ? (k < p || k <= c) : (k > p || k >= c);
    }
    return false;
}

void KeyPass::finish(Mode mode, float c)
{
    m_last = c;
    if (mode == Mode::turn)
        m_reversed = !m_reversed;
}

// ---------------------------------------------------------------------------------------------

void register_animation_types()
{
    rtti::register_abstract_class<KeyController, SpriteController>();
    rtti::register_abstract_class<SCProperty, KeyController>();
    rtti::register_class<SCKSpline, SCProperty>();
    rtti::register_enum<SCKSpline::SplineType>({{"linear", 0}, {"cubic", 1}, {"curve", 2}});
    register_effects_and_deformers();
    register_motion_types();
    register_curve_effect_types();
}

} // namespace tev
