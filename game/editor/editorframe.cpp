/*
 * Sets up the editor screen, loads a level's field into it and draws that field with the editing
 * aids on top. A load replaces the field as a whole and rebuilds the prize brushes from the new
 * mission, so menu and board change together. The mouse position is kept as field pixels and
 * cells, which must be worked out again after a scroll or a change of brush size, because the
 * tools read the stored values.
 */
#include "game/editor/editorframe.h"

#include "engine/app/mainframe.h"
#include "engine/base/rtticlone.h"
#include "engine/base/signal.h"
#include "engine/base/tstream.h"
#include "engine/render/artist.h"
#include "engine/skin/skin.h"
#include "engine/ui/controliniter.h"
#include "game/data/gamedata.h"
#include "game/data/gamehost.h"
#include "game/data/gamerecords.h"
#include "game/editor/itemtools.h"
#include "game/editor/testplay.h"

namespace tev {

namespace {

constexpr Color k_red{1.0f, 0.0f, 0.0f, 1.0f};
constexpr Color k_white{1.0f, 1.0f, 1.0f, 1.0f};
constexpr Color k_clean_mark{0.0f, 1.0f, 1.0f, 0.3f};

// "maps/m101.map" gives "m101".
std::string map_title(const std::string& file)
{
    // The folder is cut first, so a dot in its name is not taken for the extension. Just the last
    // extension goes: "a.b/m101.old.map" gives "m101.old".
    const std::size_t slash = file.find_last_of("/\\");
    std::string name = slash == std::string::npos ? file : file.substr(slash + 1);
    const std::size_t dot = name.rfind('.');
    if (dot != std::string::npos)
        name.erase(dot);
    return name;
}

} // namespace

EditorFrame::EditorFrame(ControlIniter* initer) : Frame(initer), m_menu(CIChild(this, StrCache("menu")))
{
    sign_deffered(m_menu.m_selected, this, [this](StrCache id) { on_command(id); });
}

EditorFrame::~EditorFrame()
{
    // The link is cut before the pending tasks are removed, so the menu cannot queue another
    // command in between.
    m_menu.m_selected.disconnect_owner(this);
    // Deferred commands and tool switches still pending go with the frame.
    if (Mainframe* mainframe = Mainframe::instance())
        mainframe->remove_task(owner_id(this));
    // While this body runs, virtual calls still reach EditorFrame's overrides, so an on_detach
    // raised from here can lower the talk count; from a base destructor it could not.
    detach_from_parent();
}

void EditorFrame::read_skin()
{
    Frame::read_skin();
    m_info.load(m_path + "info");
    m_prize_label.load(m_path + "prize");
    const SkinPath interface = m_path + "interface";
    m_interface = Skin::instance()->find_node(interface, false) ? SharedPtr<Sprite>(create_sprite<Sprite>(interface))
                                                                : SharedPtr<Sprite>();
}

void EditorFrame::on_attach()
{
    Frame::on_attach();
    // The flag pairs each raise with one lowering: a repeated attach raises nothing more, and
    // without a game host on_detach has nothing to take back.
    if (GameHost* game = GameHost::instance(); game && !m_talks_raised) {
        game->allow_talks(true);
        m_talks_raised = true;
    }
}

void EditorFrame::on_detach()
{
    if (GameHost* game = GameHost::instance(); game && m_talks_raised)
        game->allow_talks(false);
    m_talks_raised = false;
    Frame::on_detach();
}

// Level ------------------------------------------------------------------------------------------

void EditorFrame::load_level()
{
    // Either menu may be missing; the level then loads without prize brushes. Clearing comes
    // before the level 0 exit because the old options hold indices into the former mission's
    // prizes.
    Menu* prizes = nullptr;
    if (auto* items = dynamic_cast<Menu*>(m_menu.submenu(StrCache("items"))))
        prizes = dynamic_cast<Menu*>(items->submenu(StrCache("prizes")));
    if (prizes)
        prizes->clear();
    if (m_level == 0) {
        m_field = nullptr;
        return;
    }
    m_field = SharedPtr<Field>(new Field);
    try {
        m_field->load_level(m_level);
        m_field->build_border(true);
    } catch (const std::exception& e) {
        // The editor goes on without a level: the error is told, and another level may be chosen.
        const int level = m_level;
        // Reset before the report, so anything drawn meanwhile finds no field rather than a
        // half-loaded one. With m_level at 0, another load_level call gives an empty editor
        // instead of the same error.
        m_field = nullptr;
        m_level = 0;
        report_unplayable(level, e.what(), this);
        return;
    }
    const MissionData& mission = GameData::mission(m_field->m_level);
    for (int i = 0; i < int(mission.m_prizes.size()); ++i) {
        const MissionPrize* prize = m_field->prize(i);
        if (!prize || !prize->m_sprite || !prizes)
            continue;
        // The tool carries the mission's prize index, not the option's place in the menu: if prize
        // 1 of three has no sprite, the two options hold 0 and 2.
        const SharedPtr<Tool> tool(new TokenTool(StrCache("prize"), i));
        prizes->add_option(StrCache(), SharedPtr<Sprite>(rtti::clone<Sprite>(prize->m_sprite.get())),
                           [this, tool] { set_tool(tool); });
    }
}

void EditorFrame::select_level(int level)
{
    m_level = level;
    load_level();
}

// Cursor, view and tools ---------------------------------------------------------------------------

Vector2<float> EditorFrame::to_field(const Vector2<int>& local) const
{
    const Vector2<float> p(float(local.x), float(local.y));
    return m_field ? p + m_field->m_view_point : p;
}

void EditorFrame::update_cursor()
{
    m_mouse_point = to_field(mouse_pos());
    // Distance from the brush's middle to the middle of its first cell, cells being 52 pixels
    // apart. A width of 3 gives (3 - 1) * 52 * 0.5 = 52, one cell left of the mouse; a width of 1
    // gives 0.
    const Vector2<float> half(float(m_brush_size.x - 1) * 52.0f * 0.5f, float(m_brush_size.y - 1) * 52.0f * 0.5f);
    m_brush_origin = Field::pixel_to_cell(m_mouse_point - half);
    m_mouse_cell = Field::pixel_to_cell(m_mouse_point);
}

void EditorFrame::set_tool(const SharedPtr<Tool>& tool)
{
    // The picked item is left as it is: draw shows the tool instead, and the item's frame returns
    // once the tool is dropped.
    if (tool)
        tool->m_frame = this;
    m_tool = tool;
}

void EditorFrame::scroll_view(const Vector2<float>& delta)
{
    if (!m_field)
        return;
    m_field->set_view_point(m_field->m_view_point + delta);
    update_cursor();
}

StrCache EditorFrame::next_decor(StrCache kind, int step) const
{
    const int n = int(m_decors.size());
    // The double remainder keeps negative steps in range: with 5 kinds, i = 0 and step -1 give -1,
    // then 4, the last kind. An empty list skips the loop, so n is never 0 in the division.
    for (int i = 0; i < n; ++i)
        if (m_decors[std::size_t(i)] == kind)
            return m_decors[std::size_t(((i + step) % n + n) % n)];
    return kind;
}

// Drawing ----------------------------------------------------------------------------------------

int EditorFrame::road_length() const
{
    if (!m_field)
        return 0;
    const Field& field = *m_field;
    Vector2<int> p = field.m_start;
    int previous = -1;
    int count = 0;
    // A road closed on itself never ends: the walk takes at most one step per cell of the board.
    const long long limit = (long long)field.m_size.x * field.m_size.y;
    for (SharedPtr<Cell> cell = field.cell(p); cell && cell->m_road != 0 && count < limit; cell = field.cell(p)) {
        // The field gets the direction of the last step, -1 before the first, and a negative
        // answer ends the walk. Steps are counted, not cells: a road of four cells that ends in
        // the fourth gives 3.
        previous = field.next_road_direction(p, previous);
        if (previous < 0)
            break;
        p += direction(previous);
        ++count;
    }
    return count;
}

std::string EditorFrame::statistics() const
{
    if (!m_field)
        return std::string();
    const Field& field = *m_field;
    // Adds up the ice values, not the cells, and takes just 1 and 2: two cells with 1 and one with
    // 2 give 4.
    int chains = 0;
    for (int y = 0; y < field.m_size.y; ++y)
        for (int x = 0; x < field.m_size.x; ++x)
            if (const SharedPtr<Cell> cell = field.cell({x, y}); cell && (cell->m_ice == 1 || cell->m_ice == 2))
                chains += cell->m_ice;
    StringStream s;
    s << "Map: " << map_title(field.m_map_name);
    s << " Size: (" << field.m_size.x << "," << field.m_size.y << ")";
    s << " Plates: " << field.count_plates() << " Blocks: " << field.m_blocks;
    s << " Lians: " << field.count_ice_cells() << " Glooms: " << field.count_gloom_cells();
    s << " Chains: " << chains;
    if (field.m_rules == gr_trail)
        s << " Road: " << road_length();
    return s.str();
}

void EditorFrame::draw(Artist& artist)
{
    Control::draw(artist);
    if (!m_field)
        return;
    Field& field = *m_field;
    field.draw(artist);

    // Local (0, 0) maps to the view point itself. The aids below are placed in field pixels under
    // this shift, while field.draw is called outside it.
    const Vector2<float> view = to_field({0, 0});
    artist.push_transform(-view);
    const Vector2<int> size = field.m_size;
    // Cells are centred on multiples of 52, so -28 is half a cell plus a 2 pixel margin. Ten
    // columns give 9 * 52 + 56 = 524: 520 for the cells and 2 on each side.
    artist.draw_frame(Rect<float>(-28.0f, -28.0f, float(size.x - 1) * 52.0f + 56.0f, float(size.y - 1) * 52.0f + 56.0f),
                      k_red);

    const Rect<int> shown = field.view_rect();
    for (int y = shown.y; y < shown.bottom(); ++y)
        for (int x = shown.x; x < shown.right(); ++x) {
            const SharedPtr<Cell> cell = field.cell({x, y});
            if (!cell)
                continue;
            if (cell->clean > 0)
                artist.fill_rect(Rect<float>(52.0f * float(x) - 24.0f, 52.0f * float(y) - 24.0f, 48.0f, 48.0f),
                                 k_clean_mark);
            if (cell->m_token && cell->m_token->m_prize != -1) {
                const Vector2<float> at = Field::cell_to_pixel({x, y});
                if (m_prize_label.position() != at)
                    m_prize_label.set_position(at);
                m_prize_label.set_text(std::to_string(cell->m_token->m_prize));
                m_prize_label.draw(artist);
            }
        }

    if (field.m_rules == gr_trail) {
        const Vector2<float> s = Field::cell_to_pixel(field.m_start);
        artist.draw_line(s + Vector2<float>(-52.0f, -52.0f), s + Vector2<float>(52.0f, 52.0f));
        artist.draw_line(s + Vector2<float>(52.0f, -52.0f), s + Vector2<float>(-52.0f, 52.0f));
    }

    if (m_interface) {
        artist.push_transform();
        // The interface sprite must not scroll with the board, so the view shift is dropped for
        // it; the push before this lets the pop bring the shift back.
        artist.set_transform(Matrix3::identity());
        m_interface->draw(artist);
        artist.pop_transform();
    }

    if (m_tool) {
        m_tool->draw(artist);
    } else if (const SharedPtr<Item> item = m_selected.lock()) {
        artist.push_transform(item->position());
        const Vector2<float> s = item->m_size;
        artist.draw_frame(Rect<float>(-s.x / 2.0f, -s.y / 2.0f, s.x, s.y), k_white);
        artist.pop_transform();
    }
    artist.pop_transform();

    m_info.set_text(statistics());
    m_info.draw(artist);
}

void EditorFrame::draw_over(Artist& artist)
{
    if (!m_field)
        return;
    artist.push_transform(-to_field({0, 0}));
    m_field->draw_overlay(artist);
    artist.pop_transform();
}

} // namespace tev
