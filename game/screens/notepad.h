#pragma once

// The notepad: the open tasks of the quest panel, one text line each, "- " and the task's text
// from the game data. A new task joins at the bottom with an effect; a finished one plays its
// disappear effect in place and is dropped a second later, after which the lines below glide up.
// Lines stand 16 pixels apart, closer when they would not fit into the notepad's sprite. While the
// notepad is not visible every change takes effect at once, without effects.
//
// The line sprites are children of the notepad's own sprite, made from the key "task" under the
// notepad's node, which must give a text sprite.
//
// Failures: a notepad without its own sprite, or whose "task" gives no text sprite, is logged when
// its skin is read and shows no lines; a task the game data does not know gives no line (the game
// data logs it); removing a task that has no line does nothing.

#include <vector>

#include "engine/base/geometry.h"
#include "engine/base/sharedptr.h"
#include "engine/base/strcache.h"
#include "engine/ui/control.h"

namespace tev {

class TextSprite;

class Notepad : public Control {
public:
    // How long a finished task stays, playing its effect, before it is dropped.
    static constexpr int remove_delay = 1000;
    static constexpr int line_pitch = 16;
    static constexpr float ease = 0.1f;

    struct Line {
        StrCache task;
        SharedPtr<TextSprite> sprite;
        int remove_time = -1; // the clock at which the line goes; -1 while it stays
    };

    explicit Notepad(ControlIniter* initer);
    ~Notepad() override;

    // The sprite with the lines; lines due dropped; the others a tenth of the way to their places.
    void draw(Artist& artist) override;
    // The Control keys, then the check that the lines can be made.
    void read_skin() override;

    // The lines again from the current profile's tasks, laid out at once.
    void load();
    void on_task_added(StrCache task);
    // The first line of the task leaves: with its effect while visible, else at once.
    void on_task_removed(StrCache task);
    // Appends a line placed at its position; its index, or -1 when no line could be made.
    int add_line(StrCache task);
    // (0, index * pitch): the pitch is 16 while every line fits the sprite's height at 16, else
    // that height divided by the lines, rounded up.
    Vector2<float> line_position(int index) const;
    void layout_lines();
    void clear();

    const std::vector<Line>& lines() const { return m_lines; }

private:
    void drop_line(std::size_t index);

    std::vector<Line> m_lines;
    // The skin gives a sprite and a text sprite for the lines.
    bool m_can_show = false;
};

} // namespace tev
