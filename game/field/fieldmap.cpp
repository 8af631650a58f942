// Level maps: the cell list record, the board's checks after reading it, and loading and saving the
// level's map through the resource manager.
#include <algorithm>
#include <unordered_set>

#include "engine/base/exception.h"
#include "engine/base/rtti.h"
#include "engine/base/storage.h"
#include "engine/base/stream.h"
#include "engine/res/res.h"
#include "game/field/block.h"
#include "game/field/car.h"
#include "game/field/demon.h"
#include "game/field/field.h"
#include "game/field/head.h"
#include "game/field/prize.h"

namespace tev {

namespace {

bool is_gravity(const Vector2<int>& g)
{
    return (g.x == 0 && (g.y == 1 || g.y == -1)) || (g.y == 0 && (g.x == 1 || g.x == -1));
}

// A count read from the stream that cannot fit in the bytes left, each entry taking at least
// entry_size bytes: the stream's own short-read error, before anything is allocated.
void check_count(Stream& s, u32 count, u32 entry_size)
{
    if (count > s.remaining() / entry_size)
        s.error("unexpected end of buffer.");
}

// One entry of the cell table: a cell's record with its count block, or -1 for a hole. Cells
// appear nowhere else in a map, so a cell met twice is a damaged table.
SharedPtr<Cell> read_cell_entry(BStream& s, std::unordered_set<const Cell*>& seen)
{
    Cell* cell = nullptr;
    read_shared(s, cell);
    if (!cell)
        return nullptr;
    if (!seen.insert(cell).second)
        s.error("a cell stands twice in the cell table.");
    SharedPtr<Cell> handle(cell);
    AutoStream& in = s;
    const int id = in.read_id();
    if (id >= 0 && !in.find_object(id, AutoStream::IdKind::counter))
        in.bind(handle.counter(), id, AutoStream::IdKind::counter);
    return handle;
}

// A layer index entry: an item already read, named by its id alone. Anything else (a new
// object, a null, an item the list does not hold) would leave the index a pointer nobody owns.
Item* read_indexed_item(BStream& s, const std::unordered_set<const Item*>& listed)
{
    AutoStream& in = s;
    const int id = in.read_id();
    const void* known = id == -1 ? nullptr : in.find_object(id, AutoStream::IdKind::object);
    Item* item = known ? dynamic_cast<Item*>(static_cast<BinaryIO*>(const_cast<void*>(known))) : nullptr;
    if (!item || !listed.count(item))
        s.error("the layer index names an item that is not listed.");
    return item;
}

} // namespace

void Field::bind_map_id(AutoStream& s) const
{
    // Objects are bound by their BinaryIO part, which for the field is also its whole object.
    s.bind(static_cast<const BinaryIO*>(this), map_field_id, AutoStream::IdKind::object);
}

void Field::write_cells(BStream& s) const
{
    write_version(s, 1);
    AutoStream& out = s;
    out << i32(m_rules) << i32(m_time_limit) << m_size << m_grid << u32(m_cells.size());
    for (const SharedPtr<Cell>& cell : m_cells)
        write_shared(s, cell);
    out << m_view_point << m_start << m_gravity;
    write_shared(s, m_head.lock());
    out << u32(m_items.size());
    for (const SharedPtr<Item>& item : m_items)
        write_shared(s, item);
    out << u32(m_generation.size());
    for (const auto& [kind, weight] : m_generation)
        out << kind << i32(weight);
    out << i32(m_kind_count) << i32(m_blocks) << u32(m_by_layer.size());
    for (const auto& [layer, items] : m_by_layer) {
        out << i32(layer) << u32(items.size());
        for (const Item* item : items)
            write_shared(s, item);
    }
}

namespace {

// The board as read, before it replaces the field's. Kept apart so that a failure leaves the
// field's own board untouched until the whole record has read.
struct ReadBoard {
    GameRules rules = gr_normal;
    i32 time_limit = 0;
    Vector2<int> size;
    Vector2<int> grid;
    std::vector<SharedPtr<Cell>> cells;
    Vector2<float> view_point;
    Vector2<int> start;
    Vector2<int> gravity;
    std::list<SharedPtr<Item>> items;
    std::vector<std::pair<StrCache, int>> generation;
    i32 kind_count = 0;
    i32 blocks = 0;
    std::map<int, std::vector<Item*>> by_layer;
    SharedPtr<Head> head;
};

void read_board(BStream& s, ReadBoard& b)
{
    const u8 version = read_version(s, 1);
    AutoStream& in = s;
    i32 rules = 0;
    u32 entries = 0;
    in >> rules >> b.time_limit >> b.size >> b.grid >> entries;
    if (rules < gr_normal || rules > gr_fight)
        s.error("unknown rules.");
    b.rules = static_cast<GameRules>(rules);
    if (b.size.x < 0 || b.size.y < 0)
        s.error("negative board size.");
    if (b.size != b.grid)
        s.error("the board size differs from the cell table's.");
    if (static_cast<i64>(b.grid.x) * b.grid.y != static_cast<i64>(entries))
        s.error("the cell count differs from the table's size.");
    check_count(s, entries, 4);
    b.cells.reserve(entries);
    std::unordered_set<const Cell*> seen_cells;
    for (u32 k = 0; k < entries; ++k)
        b.cells.push_back(read_cell_entry(s, seen_cells));
    in >> b.view_point;
    if (version == 0) {
        Vector2<int> dropped;
        in >> dropped;
    }
    in >> b.start >> b.gravity;
    SharedPtr<Item> head;
    read_shared(s, head);
    b.head = dynamic_pointer_cast<Head>(head);
    if (head && !b.head)
        s.error("the board's head is not a head.");

    u32 count = 0;
    in >> count;
    check_count(s, count, 4);
    std::unordered_set<const Item*> listed;
    for (u32 k = 0; k < count; ++k) {
        SharedPtr<Item> item;
        read_shared(s, item);
        if (!item)
            s.error("the item list holds a null item.");
        if (!listed.insert(item.get()).second)
            s.error("an item is listed twice.");
        b.items.push_back(std::move(item));
    }
    in >> count;
    check_count(s, count, 8);
    b.generation.reserve(count);
    for (u32 k = 0; k < count; ++k) {
        StrCache kind;
        i32 weight = 0;
        in >> kind >> weight;
        if (weight < 0)
            s.error("a negative generation weight.");
        b.generation.emplace_back(kind, weight);
    }
    in >> b.kind_count >> b.blocks >> count;
    check_count(s, count, 8);
    for (u32 k = 0; k < count; ++k) {
        i32 layer = 0;
        u32 n = 0;
        in >> layer >> n;
        check_count(s, n, 4);
        std::vector<Item*>& list = b.by_layer[layer];
        for (u32 i = 0; i < n; ++i)
            list.push_back(read_indexed_item(s, listed));
    }
}

void check_cells(Stream& s, const ReadBoard& b)
{
    for (const SharedPtr<Cell>& cell : b.cells) {
        if (!cell)
            continue;
        if (cell->m_plate < 0 || cell->m_plate > 3)
            s.error("a plate state outside 0 to 3.");
        if (cell->m_ice < 0 || cell->m_ice > 3)
            s.error("an ice state outside 0 to 3.");
        if (cell->m_road < 0 || cell->m_road > 31)
            s.error("a road mask outside 0 to 31.");
        if (cell->clean < 0)
            s.error("a negative clean count.");
    }
}

// A demon possesses a token of the board; once that is known, the list owns the token.
void check_demons(Stream& s, const Field& f, const std::unordered_set<const Item*>& listed)
{
    for (const SharedPtr<Item>& item : f.m_items) {
        auto* demon = dynamic_cast<Demon*>(item.get());
        if (!demon)
            continue;
        const SharedPtr<Token> target = demon->target();
        if (target && !listed.count(target.get()))
            s.error("a demon's target is not a listed token.");
        demon->release_read_hold();
    }
}

// The rules between the cells and the items, on the board the field has taken over.
void check_board(Stream& s, const Field& f)
{
    if (f.m_rules == gr_trail && !f.cell(f.m_start))
        s.error("the road start is not a cell of the board.");
    std::unordered_set<const Item*> listed;
    for (const SharedPtr<Item>& item : f.m_items) {
        listed.insert(item.get());
        if (item->m_field != &f)
            s.error("a listed item belongs to another field.");
    }
    if (const Head* head = f.m_head.get(); head && !listed.count(head))
        s.error("the board's head is not listed.");
    const Rect<int> board(0, 0, f.m_size.x, f.m_size.y);
    for (const SharedPtr<Item>& item : f.m_items) {
        const auto* token = dynamic_cast<const Token*>(item.get());
        if (!token)
            continue;
        if (!board.contains(token->m_cell))
            s.error("a token's cell is not on the board.");
        if (token->m_removed || token->m_dying)
            continue;
        // A prize that awaits "open" has handed its cell to its block already.
        if (const auto* prize = dynamic_cast<const Prize*>(token); prize && prize->is_opening())
            continue;
        const Vector2<int> dims = token->dims();
        if (dims.x < 1 || dims.y < 1)
            s.error("a big token covers no cell.");
        const SharedPtr<Cell> anchor = f.cell(token->m_cell);
        if (!anchor || anchor->m_token.get() != token)
            s.error("a token is not held by its cell.");
        const int right = static_cast<int>(std::min<i64>(i64(token->m_cell.x) + dims.x, f.m_size.x));
        const int bottom = static_cast<int>(std::min<i64>(i64(token->m_cell.y) + dims.y, f.m_size.y));
        for (int y = token->m_cell.y; y < bottom; ++y)
            for (int x = token->m_cell.x; x < right; ++x)
                if (const SharedPtr<Cell> c = f.cell({x, y}); c && c->m_token.get() != token)
                    s.error("a big token is not held by a cell it covers.");
    }
    for (const SharedPtr<Cell>& c : f.m_cells)
        if (c && c->m_token && !listed.count(c->m_token.get()))
            s.error("a cell holds a token that is not listed.");
    check_demons(s, f, listed);
    // The attach hooks keep the count; a listed block is counted until it is purged.
    const auto blocks = std::count_if(f.m_items.begin(), f.m_items.end(), [](const SharedPtr<Item>& item) {
        return dynamic_cast<const Block*>(item.get()) != nullptr;
    });
    if (blocks != f.m_blocks)
        s.error("the block count differs from the blocks listed.");
}

} // namespace

void Field::read_cells(BStream& s)
{
    ReadBoard b;
    read_board(s, b);
    check_cells(s, b);
    if (!is_gravity(b.gravity))
        s.error("gravity is not a unit step.");

    // The board is taken over before the checks that look at it through the field; a failure
    // below leaves a field without cells, items or index.
    m_by_layer.clear();
    m_items.clear();
    m_cells.clear();
    m_rules = b.rules;
    m_time_limit = b.time_limit;
    m_size = b.size;
    m_grid = b.grid;
    m_cells = std::move(b.cells);
    m_view_point = b.view_point;
    m_start = b.start;
    m_gravity = b.gravity;
    m_items = std::move(b.items);
    m_purged_marks = ~u64(0);
    m_generation = std::move(b.generation);
    m_kind_count = b.kind_count;
    m_blocks = b.blocks;
    m_by_layer = std::move(b.by_layer);
    m_head = b.head;
    // The list owns the cars now: the holds their leaders' records took go.
    for (const SharedPtr<Item>& item : m_items)
        if (auto* car = dynamic_cast<Car*>(item.get()))
            car->release_read_hold();
    try {
        check_board(s, *this);
    } catch (...) {
        m_head = nullptr;
        m_by_layer.clear();
        m_items.clear();
        m_cells.clear();
        m_grid = m_size = {0, 0};
        throw;
    }
    reset_cell_positions();
}


void Field::load_level(int level)
{
    m_level = level;
    load_rules();
    Res* res = Res::instance();
    if (!res)
        return;
    FilePath name(m_map_name);
    const SharedPtr<ResFile> file = res->open_read(name);
    if (!file || !file->buffer)
        return;
    if (res->find_file(name))
        m_map_name = name.str();
    BStream s(file->buffer.get());
    bind_map_id(s);
    read_cells(s);
}

bool Field::save_level()
{
    Res* res = Res::instance();
    const SharedPtr<ResFile> file = res ? res->open_write(FilePath(m_map_name)) : nullptr;
    if (!file || !file->buffer) {
        log_error("Unable to find write buffer.", "field", 230);
        return false;
    }
    // A buffer that is never committed leaves no file, so a failure keeps the old map.
    try {
        BStream s(file->buffer.get());
        bind_map_id(s);
        write_cells(s);
        file->commit();
    } catch (const Exception& e) {
        log_error(std::string("Level map not saved: ") + e.what(), __FILE__, __LINE__);
        return false;
    }
    return true;
}

} // namespace tev
