#pragma once

// The editor tools that place items and the start point: TokenTool puts copies of a prototype
// token at the brush's top-left cell (a big token only where all its cells exist and are free) and
// takes tokens off with the right button; DecorTool puts copies of a prototype decoration at the
// mouse point, mirrored and turned by keys, and switches to the neighbouring decoration kind;
// StartTool makes the cell under the mouse a trail level's start.
//
// The prototypes come from the skin node "items.<kind>" and never go on the field; placed items
// are deep copies. A node that gives no item, or one of the wrong class, leaves the tool without a
// prototype: it logs that once and does nothing.
//
// Every tool here is owned through SharedPtr<Tool> made from its own class (tool.h).

#include "engine/base/sharedptr.h"
#include "engine/base/strcache.h"
#include "game/editor/tool.h"
#include "game/field/decor.h"
#include "game/field/token.h"

namespace tev {

// The talk "editor_invalid_mode": the tool does not work in the level's rules.
void show_invalid_mode();

class TokenTool final : public Tool {
public:
    TokenTool(StrCache kind, int prize);
    ~TokenTool();

    // 1: a copy at the brush origin when every cell it covers exists and holds no token; 2: the
    // token of the cell at the brush origin off the field, the whole of a big one.
    void apply(Key key) override;
    // The prototype, half transparent, over the cells it would cover.
    void draw(Artist& artist) override;
    bool is_continuous() const override { return true; }

    SharedPtr<Token> m_token;
    int m_prize = -1;
};

class DecorTool final : public Tool {
public:
    explicit DecorTool(StrCache kind);
    ~DecorTool();

    // 1: a copy at the mouse point with the tool's angle and scale; the arrows mirror, "[" and "]"
    // turn by a quarter of pi, "=" and "-" switch to the next and previous kind after this call.
    void apply(Key key) override;
    // The prototype, half transparent, at the mouse point with the tool's angle and scale.
    void draw(Artist& artist) override;
    bool is_continuous() const override { return false; }

    // The kind this tool places: the last name of the prototype's skin path.
    StrCache kind() const;

    float m_angle = 0.0f;
    Vector2<float> m_scale{1.0f, 1.0f};
    SharedPtr<Decor> m_decor;

private:
    void switch_kind(int step);
};

class StartTool final : public Tool {
public:
    StartTool() = default;

    // Any key: in a trail level the cell under the mouse, when it exists, becomes the start.
    void apply(Key key) override;
    void draw(Artist& artist) override { (void)artist; }
    bool is_continuous() const override { return true; }
};

} // namespace tev
