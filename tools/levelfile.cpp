/*
 * Turns level text into a Field in two steps. parse_level_text reads the text a line at a time
 * into a plain LevelText and checks what the text alone can show: keywords, numbers, board marks
 * and size. build_level then makes the board and checks what needs it, such as whether a cell
 * exists, so line numbers travel along in LevelText for its error messages. Items come from skin
 * nodes, so register_game_tool_types and the skin service must have run before build_level;
 * parsing needs neither.
 */
#include "tools/levelfile.h"

#include <cmath>
#include <sstream>

#include "engine/anim/keycontroller.h"
#include "engine/anim/spline.h"
#include "engine/base/exception.h"
#include "engine/base/registerall.h"
#include "engine/base/rtti.h"
#include "engine/base/textutil.h"
#include "engine/render/texture.h"
#include "engine/res/reshandledesc.h"
#include "engine/skin/createfromskin.h"
#include "engine/skin/skinatom.h"
#include "engine/sound/audio.h"
#include "engine/sprites/spritebase.h"
#include "engine/ui/registerui.h"
#include "engine/window/window.h"
#include "game/data/registergame.h"
#include "game/field/field.h"
#include "game/field/registerfield.h"
#include "game/field/token.h"
#include "tools/boardrows.h"

namespace tev {

namespace {

// Never returns, so callers go on below a failed check as if it had held, without a return of
// their own.
[[noreturn]] void fail(const std::string& name, int line, const std::string& what)
{
    TEV_THROW(Exception, name + ":" + std::to_string(line) + ": " + what);
}

// A whole decimal number of at most six digits, so that nothing overflows.
bool read_number(std::istringstream& words, int& value)
{
    std::string w;
    // Seven characters counting the sign, so the range is -999999 to 9999999, which std::stoi
    // holds in an int.
    if (!(words >> w) || w.empty() || w.size() > 7)
        return false;
    std::size_t i = w[0] == '-' ? 1 : 0;
    // A lone "-" has no digits; std::stoi would throw its own exception on it.
    if (i == w.size())
        return false;
    for (std::size_t k = i; k < w.size(); ++k)
        if (w[k] < '0' || w[k] > '9')
            return false;
    // Set only on success, so after a refusal the caller's value is unchanged.
    value = std::stoi(w);
    return true;
}

// Negative or far-off cells pass here, since the board may not be complete yet; build_level checks
// them against it.
Vector2<int> read_cell(std::istringstream& words, const std::string& name, int line)
{
    Vector2<int> cell;
    if (!read_number(words, cell.x) || !read_number(words, cell.y))
        fail(name, line, "a cell needs two whole numbers.");
    return cell;
}

// Also refuses a trailing comment: "start 3 4 // road" fails on "//", because comments are skipped
// only as whole lines.
void expect_end(std::istringstream& words, const std::string& name, int line)
{
    std::string extra;
    if (words >> extra)
        fail(name, line, "unexpected \"" + extra + "\".");
}

} // namespace

LevelText parse_level_text(const std::string& text, const std::string& name)
{
    if (text.size() > LevelText::max_text)
        fail(name, 0, "the text is larger than " + std::to_string(LevelText::max_text) + " bytes.");
    LevelText level;
    level.name = name;
    // Tells a written "rules normal" from the default gr_normal, so that a start cell does not
    // turn the former into trail.
    bool has_rules = false;
    std::istringstream lines(text);
    int line_no = 0;
    for (std::string line; std::getline(lines, line);) {
        ++line_no;
        // std::getline strips only the "\n", so text with Windows line ends would keep a "\r" at
        // the end of each stored row.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        std::istringstream words(line);
        std::string keyword;
        if (!(words >> keyword) || keyword.rfind("//", 0) == 0)
            continue;
        if (keyword == "row") {
            std::string rest;
            std::getline(words, rest);
            std::istringstream cells(rest);
            int width = 0;
            // The cells are parsed only to have their marks checked and to count them; the row is
            // stored as text and build_board reads it again. Rows of unequal width pass.
            for (std::string w; cells >> w; ++width)
                parse_board_cell(w, [&](const std::string& word, char mark) {
                    fail(name, line_no, std::string("unknown board mark '") + mark + "' in \"" + word + "\".");
                });
            if (width == 0)
                fail(name, line_no, "a row needs at least one cell.");
            // Tested before the row is added: with 64 rows stored, the 65th fails.
            if (width > LevelText::max_board || int(level.rows.size()) >= LevelText::max_board)
                fail(name, line_no,
                     "the board is larger than " + std::to_string(LevelText::max_board) + " cells a side.");
            level.rows.push_back(rest);
        } else if (keyword == "item") {
            LevelText::Placed placed;
            placed.line = line_no;
            if (!(words >> placed.path))
                fail(name, line_no, "an item needs a skin path.");
            placed.cell = read_cell(words, name, line_no);
            std::string extra;
            if (words >> extra) {
                // read_number accepts a minus sign, so negatives are refused here; -1 must keep
                // meaning "no prize".
                if (extra != "prize" || !read_number(words, placed.prize) || placed.prize < 0)
                    fail(name, line_no, "an item ends with its cell, or \"prize\" and a prize number.");
                expect_end(words, name, line_no);
            }
            level.items.push_back(placed);
        } else if (keyword == "start") {
            // A second start replaces the first, and its line number with it.
            level.start = read_cell(words, name, line_no);
            expect_end(words, name, line_no);
            level.has_start = true;
            level.start_line = line_no;
        } else if (keyword == "rules") {
            std::string rules;
            words >> rules;
            if (rules == "normal")
                level.rules = gr_normal;
            else if (rules == "trail")
                level.rules = gr_trail;
            else if (rules == "fight")
                level.rules = gr_fight;
            else
                fail(name, line_no, "the rules are normal, trail or fight, not \"" + rules + "\".");
            expect_end(words, name, line_no);
            has_rules = true;
        } else {
            fail(name, line_no, "unknown statement \"" + keyword + "\".");
        }
    }
    if (level.rows.empty())
        fail(name, line_no, "the level has no rows.");
    // Decided after the last line, so start and rules may come in either order.
    if (!has_rules && level.has_start)
        level.rules = gr_trail;
    return level;
}

SharedPtr<Field> build_level(const LevelText& level)
{
    // The rows were checked by the parser.
    SharedPtr<Field> field = build_board(level.rows, nullptr);
    const auto check_cell = [&](const Vector2<int>& at, int line) {
        if (!field->cell(at))
            fail(level.name, line,
                 "cell (" + std::to_string(at.x) + ", " + std::to_string(at.y) + ") is not on the board.");
    };
    field->m_rules = level.rules;
    if (level.has_start) {
        check_cell(level.start, level.start_line);
        field->m_start = level.start;
    }
    // The board's middle at the screen's centre.
    const Vector2<float> middle((float(field->m_size.x) - 1.0f) * Field::cell_size * 0.5f,
                                (float(field->m_size.y) - 1.0f) * Field::cell_size * 0.5f);
    // Half of size minus one is the middle index: 9 columns give 4 cell sizes, 8 give 3.5.
    // Rounding keeps the middle on whole pixels.
    field->m_view_point = Vector2<float>(std::round(middle.x), std::round(middle.y)) - Field::screen_centre;
    for (const LevelText::Placed& placed : level.items) {
        check_cell(placed.cell, placed.line);
        Item* made = rtti::create_from_skin<Item>(SkinPath(placed.path));
        if (!made)
            fail(level.name, placed.line, "the node " + quote_text(placed.path) + " makes no item.");
        // Takes hold of the item at once, so that it is released if the prize check below throws.
        SharedPtr<Item> item(made);
        // The skin node decides the class, so only here is it known whether a prize is allowed.
        // Tokens are placed by cell, other items by pixel position.
        auto* token = dynamic_cast<Token*>(made);
        if (token)
            token->set_cell(placed.cell);
        else if (placed.prize != -1)
            fail(level.name, placed.line, "only a token carries a prize.");
        else
            item->m_position = Field::cell_to_pixel(placed.cell);
        field->add_item(made);
        // Only the index goes into the map, given after the attach: the prize's picture comes
        // from the mission when the level is played, and the writer's field has none.
        if (token)
            token->m_prize = placed.prize;
    }
    // A carried prize moves its token to the prize's layers.
    field->reindex_items();
    return field;
}

void register_game_tool_types()
{
    using B = RegistrationBlock;
    static const BlockEntry blocks[] = {
        {B::skin, &register_skin_types},
        {B::resources, &register_resource_types},
        {B::render, &register_render_types},
        {B::sprites, &register_sprite_types},
        {B::animation, &register_animation_types},
        {B::splines, &register_spline_types},
        {B::sound, &register_sound_types},
        {B::game, &register_game_types},
        {B::field, &register_field_types},
        {B::window, &register_window_types},
        {B::ui, &register_ui_types},
    };
    run_blocks(blocks);
}

} // namespace tev
