// The toolkit's name tables and the text forms of its enumerations. Every reader of a snap links
// this file, so the registration block comes with any use of the toolkit.
#include "engine/ui/registerui.h"

#include "engine/base/enumdesc.h"
#include "engine/base/tstream.h"
#include "engine/ui/control.h"
#include "engine/ui/slider.h"
#include "engine/ui/menu.h"
#include "engine/ui/snaps.h"

namespace tev {

// These operators go through the name tables that register_ui_types fills, so the registration has
// to run before a value is read or written as text.
TStream& operator<<(TStream& s, XSnap v) { return rtti::write_enum(s, v); }
TStream& operator>>(TStream& s, XSnap& v) { return rtti::read_enum(s, v); }
TStream& operator<<(TStream& s, YSnap v) { return rtti::write_enum(s, v); }
TStream& operator>>(TStream& s, YSnap& v) { return rtti::read_enum(s, v); }
TStream& operator<<(TStream& s, SSnap v) { return rtti::write_enum(s, v); }
TStream& operator>>(TStream& s, SSnap& v) { return rtti::read_enum(s, v); }
TStream& operator<<(TStream& s, ZSnap v) { return rtti::write_enum(s, v); }
TStream& operator>>(TStream& s, ZSnap& v) { return rtti::read_enum(s, v); }
TStream& operator<<(TStream& s, Control::Transparency v) { return rtti::write_enum(s, v); }
TStream& operator>>(TStream& s, Control::Transparency& v) { return rtti::read_enum(s, v); }
TStream& operator<<(TStream& s, Menu::Style v) { return rtti::write_enum(s, v); }
TStream& operator>>(TStream& s, Menu::Style& v) { return rtti::read_enum(s, v); }

// Each table belongs to one enumeration type, so a word needs to be unique only within its own
// table. The type being read decides what the word means.
void register_ui_types()
{
    // "center" and "prev_brother" also appear in the YSnap table, where they give the ys_ values
    // instead.
    rtti::register_enum<XSnap>({{"left", xs_left}, {"center", xs_center}, {"right", xs_right},
                                {"prev_brother", xs_prev_brother}});
    rtti::register_enum<YSnap>({{"top", ys_top}, {"center", ys_center}, {"bottom", ys_bottom},
                                {"prev_brother", ys_prev_brother}});
    rtti::register_enum<SSnap>({{"absolute", ss_absolute}, {"relative", ss_relative}});
    // "top" and "bottom" here are ZSnap values; the same words read as a YSnap or a
    // ControlList::Formation give that type's own values.
    rtti::register_enum<ZSnap>({{"bottom", zs_bottom}, {"normal", zs_normal}, {"top", zs_top},
                                {"topmost", zs_topmost}});
    // The strings are what skins have to contain, so "childs" must keep this spelling for existing
    // skins to load.
    rtti::register_enum<Control::Transparency>({{"none", Control::tr_none}, {"self", Control::tr_self},
                                                {"childs", Control::tr_childs}, {"full", Control::tr_full}});
    rtti::register_enum<ControlList::Formation>({{"left", ControlList::cf_left}, {"right", ControlList::cf_right},
                                                 {"top", ControlList::cf_top}, {"bottom", ControlList::cf_bottom}});
    rtti::register_enum<Slider::Direction>({{"horizontal", Slider::horizontal}, {"vertical", Slider::vertical}});
    // For example, "vertical" read as a Menu::Style gives Menu::vertical, which is 1; read as a
    // Slider::Direction it is looked up in the table above.
    rtti::register_enum<Menu::Style>({{"horizontal", Menu::horizontal}, {"vertical", Menu::vertical}});
}

} // namespace tev
