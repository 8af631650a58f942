// Gravity and refill: tokens move toward the field's gravity one cell per pass, slide past fixed
// obstacles and holes, and new tokens drawn by weight come in from outside the view or a hole.
#include <algorithm>
#include <exception>

#include "engine/base/crtrand.h"
#include "engine/skin/skin.h"
#include "engine/skin/createfromskin.h"
#include "game/field/demon.h"
#include "game/field/field.h"
#include "game/field/matchgrid.h"

namespace tev {

namespace {

bool is_empty(const Cell& c) { return !c.m_token && c.clean == 0; }

// A weight below zero counts as zero: such an entry is never drawn and never shifts the others.
i64 weight_of(const std::pair<StrCache, int>& entry) { return entry.second > 0 ? entry.second : 0; }

// Whether some value of the generator draws the entry that covers draws first + 1 .. last.
bool reachable(i64 first, i64 last, i64 total)
{
    if (last <= first)
        return false;
    const i64 r = (first * 32768 + total - 1) / total;
    return r <= 32767 && r * total / 32768 <= last - 1;
}

// The rules for one empty cell; only the first that applies acts.
void fill_from_upstream(Field& f, const Vector2<int>& p, const Rect<int>& view)
{
    const Vector2<int> g = f.m_gravity;
    const Vector2<int> side{g.y, g.x};
    // A token resting on an item that diverts falls slides off it sideways.
    if (Token* t = f.side_slide_source(p)) {
        t->fall_to(p);
        return;
    }
    // The token upstream falls straight.
    const Vector2<int> u = p - g;
    const SharedPtr<Cell> up = view.contains(u) ? f.cell(u) : nullptr;
    if (up && up->m_token && up->m_token->can_fall()) {
        up->m_token->fall_to(up->m_token->m_cell + g);
        return;
    }
    // Past a fixed token or a hole: the first side token that cannot fall straight, from the
    // obstacle down, slides in diagonally.
    if (view.contains(u) && f.passes(u)) {
        Vector2<int> q = u;
        for (SharedPtr<Cell> c = f.cell(q); c && is_empty(*c); c = f.cell(q))
            q -= g;
        if (!f.passes(q))
            return;
        for (; q != p; q += g) {
            Token* found[2];
            int n = 0;
            for (const Vector2<int>& s : {q + side, q - side}) {
                const SharedPtr<Cell> c = f.cell(s);
                if (c && c->m_token && f.can_slide_diagonally(*c->m_token))
                    found[n++] = c->m_token.get();
            }
            if (n > 0) {
                found[n == 2 ? rand_below(2) : 0]->fall_to(q + g);
                return;
            }
        }
        return;
    }
    // A cell upstream in the view waits for its own token.
    if (up)
        return;
    // Nothing upstream can come: a new token appears one cell upstream and fades in as it falls.
    const SharedPtr<Token> t = f.create_token();
    if (!t)
        return;
    t->set_cell(p);
    f.attach_new_token(t);
    t->m_position = Field::cell_to_pixel(u);
    t->restart_fall();
    t->set_alpha(0.0f, 1.0f);
}

} // namespace

void Field::apply_gravity()
{
    const Rect<int> r = view_rect();
    // The view reaches past the table's edges, where there are no cells: only its part on the
    // table is walked, in the order the whole view would be.
    const Rect<int> t = Rect<int>(r).intersect({0, 0, m_grid.x, m_grid.y});
    const Vector2<int> g = m_gravity;
    const bool from_far = g.x > 0 || g.y > 0;
    const int w = t.width;
    const int h = t.height;
    // Nearest to where gravity pulls first, so a token that falls leaves its cell to those behind.
    // The quotients and remainders of i by w and by h are counted along, not divided out: this
    // walks the table's part of the view at every step.
    int over_h = 0, left_h = 0, over_w = 0, left_w = 0;
    for (int i = 0; i < w * h; ++i) {
        if (i > 0) {
            if (++left_h == h) {
                left_h = 0;
                ++over_h;
            }
            if (++left_w == w) {
                left_w = 0;
                ++over_w;
            }
        }
        const Vector2<int> p{t.x + over_h * -g.x + left_w * -g.y + (from_far ? w - 1 : 0),
                             t.y + over_w * -g.y + left_h * -g.x + (from_far ? h - 1 : 0)};
        Cell* c = cell_at(p);
        if (!c)
            continue;
        c->update(m_time);
        if (is_empty(*c))
            fill_from_upstream(*this, p, r);
    }
}

Token* Field::side_slide_source(const Vector2<int>& p) const
{
    const Vector2<int> side{m_gravity.y, m_gravity.x};
    Token* found[2];
    int n = 0;
    for (const Vector2<int>& s : {p - side, p + side}) {
        const SharedPtr<Cell> c = cell(s);
        if (!c || !c->m_token || !c->m_token->diverts_fall())
            continue;
        const SharedPtr<Cell> a = cell(s - m_gravity);
        if (a && a->m_token && a->m_token->can_slide())
            found[n++] = a->m_token.get();
    }
    if (n == 0)
        return nullptr;
    return found[n == 2 ? rand_below(2) : 0];
}

bool Field::can_slide_diagonally(const Token& token) const
{
    if (!token.can_slide())
        return false;
    const SharedPtr<Cell> below = cell(token.m_cell + m_gravity);
    return !below || below->m_token;
}

bool Field::passes(const Vector2<int>& q) const
{
    if (const SharedPtr<Cell> c = cell(q))
        return !c->m_token || c->m_token->is_fixed();
    const Vector2<int> side{m_gravity.y, m_gravity.x};
    for (const Vector2<int>& s : {q + side, q - side}) {
        const SharedPtr<Cell> c = cell(s);
        if (c && (!c->m_token || !c->m_token->blocks_slide()))
            return true;
    }
    return false;
}

SharedPtr<Token> Field::create_token()
{
    i64 total = 0;
    for (const auto& entry : m_generation)
        total += weight_of(entry);
    if (total <= 0)
        return {};
    // The exclusion holds only while another kind can still be drawn; else the draw would repeat
    // without end.
    bool avoid = false;
    if (!m_excluded_kind.empty()) {
        i64 before = 0;
        for (const auto& entry : m_generation) {
            const i64 after = before + weight_of(entry);
            avoid = avoid || (entry.first != m_excluded_kind && reachable(before, after, total));
            before = after;
        }
    }
    const std::pair<StrCache, int>* chosen = nullptr;
    do {
        i64 left = static_cast<i64>(crt_rand()) * total / 32768 + 1;
        for (const auto& entry : m_generation) {
            left -= weight_of(entry);
            if (left < 1) {
                chosen = &entry;
                break;
            }
        }
    } while (avoid && chosen->first == m_excluded_kind);
    ++m_frame_events;
    for (SpareTokens::Kind& kind : m_spares.kinds) {
        if (kind.kind != chosen->first || kind.tokens.empty())
            continue;
        if (m_spares.skin_changes != Skin::changes())
            break;
        SharedPtr<Token> spare = std::move(kind.tokens.back());
        kind.tokens.pop_back();
        return spare;
    }
    return make_token(chosen->first);
}

SharedPtr<Token> Field::make_token(const StrCache& kind)
{
    SkinPath path("items");
    path.push_back(kind);
    std::unique_ptr<Item> item(rtti::create_from_skin<Item>(path));
    auto* token = dynamic_cast<Token*>(item.get());
    if (!token)
        return {};
    item.release();
    return SharedPtr<Token>(token);
}

void Field::stock_spare_tokens(int budget)
{
    // Enough of each kind for the refill after a strike that empties a good part of the board.
    constexpr std::size_t k_spares = 16;
    if (m_spares.skin_changes != Skin::changes()) {
        m_spares.kinds.clear();
        m_spares.skin_changes = Skin::changes();
    }
    for (const auto& entry : m_generation) {
        // A plain reference, not a structured binding: older clang cannot capture one.
        const StrCache& name = entry.first;
        if (budget <= 0)
            return;
        if (entry.second <= 0)
            continue;
        auto it = std::find_if(m_spares.kinds.begin(), m_spares.kinds.end(),
                               [&name](const SpareTokens::Kind& k) { return k.kind == name; });
        if (it == m_spares.kinds.end()) {
            m_spares.kinds.push_back({name, {}, true});
            it = std::prev(m_spares.kinds.end());
        }
        while (it->kept && it->tokens.size() < k_spares && budget-- > 0) {
            // A kind whose skin draws a random number while it is made is made when drawn, so
            // that the draws stay where they were; the generator is handed back untouched. So is
            // a kind that fails to be made: it fails where it did.
            const std::uint32_t before = crt_state();
            SharedPtr<Token> token;
            try {
                token = make_token(name);
            } catch (const std::exception&) {
                token = nullptr;
            }
            if (!token || crt_state() != before) {
                crt_srand(before);
                it->kept = false;
                it->tokens.clear();
                break;
            }
            it->tokens.push_back(std::move(token));
        }
    }
}

void Field::attach_new_token(const SharedPtr<Token>& token)
{
    add_item(token.get());
    if (m_demons_spawned >= m_demons_limit || m_demons_on_screen < 1)
        return;
    // The chance is the share of free demon places on the board.
    const int r = rand_below(100);
    const int free_share = (m_demons_on_screen - (m_demons_spawned - m_demons_killed)) * 100 / m_demons_on_screen;
    if (r >= free_share)
        return;
    static const SkinPath k_demon("items.demon");
    std::unique_ptr<Item> item(rtti::create_from_skin<Item>(k_demon));
    auto* demon = dynamic_cast<Demon*>(item.get());
    if (!demon)
        return;
    item.release();
    demon->set_target(token);
    add_item(demon);
    ++m_demons_spawned;
}

void Field::fill(const Rect<int>& r, const std::function<bool(int, int)>& predicate)
{
    // A generation list that cannot avoid a run at some cell would redraw it for ever; the last
    // draw stays after this many.
    constexpr int k_draws = 100;
    for (int y = r.y; y < r.bottom(); ++y) {
        for (int x = r.x; x < r.right(); ++x) {
            if (!predicate(x, y))
                continue;
            const SharedPtr<Cell> c = cell({x, y});
            if (!c || c->m_token || c->clean > 0)
                continue;
            MatchGrid grid = match_grid({x - 2, y - 2, 5, 5});
            SharedPtr<Token> token;
            for (int n = 0; n < k_draws; ++n) {
                token = create_token();
                if (!token)
                    break;
                grid.at({2, 2}).token = token.get();
                if (!find_matches({}, grid))
                    break;
            }
            if (!token)
                continue;
            token->set_cell({x, y});
            attach_new_token(token);
        }
    }
}

} // namespace tev
