#pragma once

// A horizontal bar divided into named shares of a total: each share's sprite is stretched over its
// part of the width, so the box works as a segmented progress bar. The box answers the text
// variables "total" and the share names, and a share's own text sprite also "share" (its value).
//
// Ownership: the box owns its shares and their sprites; share sprites are drawn by the box, with
// its state bits, and are not children of its sprite.
//
// Failures: skin reads throw the skin's errors. A total of 0 lays every share out at x 0 with
// width 0.

#include <string>
#include <vector>

#include "engine/base/strcache.h"
#include "engine/ui/control.h"

namespace tev {

class ShareBox : public Control {
public:
    struct Share {
        StrCache name;
        int value = 0;
        SharedPtr<Sprite> sprite;
    };

    explicit ShareBox(ControlIniter* initer);

    // The Control keys, "total_share", then one share per child of "share" ("name", "sprite").
    void read_skin() override;
    // The box's sprite, then each share sprite with the box's state bits.
    void draw(Artist& artist) override;
    // "total", then the share names, then the Control's variables.
    bool find_var(const std::string& name, std::string& value) const override;
    void on_vars_changed() override;
    void on_resized() override;

    // Stores the value of the first share of that name and lays out; refreshes the texts always.
    void set_share(int value, StrCache name);
    void reset_total();
    void set_total(int total);
    Share* find_share(StrCache name);
    // Each share from the left over value / total of the width, in single-precision floats.
    void layout_shares();
    // A share text's variables: "share" is that share's value, anything else the box's.
    bool share_var(std::size_t index, const std::string& name, std::string& value) const;
    // Appends a share; a text sprite gets the share's variables.
    void add_share(StrCache name, const SharedPtr<Sprite>& sprite);

    int total() const { return m_total; }
    const std::vector<Share>& shares() const { return m_shares; }

private:
    int m_total = 100;
    std::vector<Share> m_shares;
};

} // namespace tev
