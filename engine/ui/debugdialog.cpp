/*
 * Turns renderer counters, the main loop's sleep time and the mouse position into text. The load
 * has its own path: on_attach sets two starting marks and a timer, and update_load measures from
 * those marks at each call and then moves them. The other texts are rebuilt in draw, right before
 * each is drawn.
 */
#include "engine/ui/debugdialog.h"

#include <cmath>
#include <cstdlib>

#include "engine/app/mainframe.h"
#include "engine/render/artist.h"
#include "engine/ui/ui.h"

namespace tev {

namespace {

int slept_total()
{
    Mainframe* mainframe = Mainframe::instance();
    return mainframe ? mainframe->slept_total() : 0;
}

void draw_text(TextSprite& sprite, Artist& artist)
{
    SpriteBase::tick(sprite, clock_ms());
    sprite.draw(artist);
}

} // namespace

DebugDialog::DebugDialog(ControlIniter* initer) : Dialog(initer) {}

DebugDialog::~DebugDialog() = default;

void DebugDialog::read_skin()
{
    static const StrCache k_fps("fps"), k_load("load"), k_dips("dips"), k_pos("pos");
    Dialog::read_skin();
    m_fps.load(m_path + k_fps);
    m_load.load(m_path + k_load);
    m_dips.load(m_path + k_dips);
    m_pos.load(m_path + k_pos);
}

void DebugDialog::on_attach()
{
    Dialog::on_attach();
    // create_timer only logs an error for a control without a UI, so the timer is made on
    // attachment. Its running time starts at zero, hence the zero mark below.
    create_timer(load_period_ms, [this](int elapsed) { return update_load(elapsed); });
    m_last_time = 0;
    m_last_slept = slept_total();
}

bool DebugDialog::update_load(int elapsed)
{
    const int slept = slept_total();
    const int span = elapsed - m_last_time;
    // A timer called twice at one time has no span to measure: the last load stays.
    if (span > 0) {
        // The share not slept, in whole percent: 750 slept in a span of 1000 gives 100 - 75 = 25.
        const int load = 100 - (slept - m_last_slept) * 100 / span;
        m_load.set_text("LOAD: " + std::to_string(load) + "%");
    }
    // Both marks move together, so that the next sleep difference covers the same stretch as the
    // next span.
    m_last_slept = slept;
    m_last_time = elapsed;
    return true;
}

long DebugDialog::area_hundredths(float area) { return std::lround(double(area) * 100.0 / 786432.0); }

std::string DebugDialog::hundredths_text(long hundredths)
{
    const long magnitude = std::labs(hundredths);
    // The sign is written separately because the whole part of a small negative value is 0 and
    // would lose it: -5 gives "-0.05".
    std::string text = (hundredths < 0 ? "-" : "") + std::to_string(magnitude / 100);
    const long fraction = magnitude % 100;
    if (fraction == 0)
        return text;
    text += '.';
    text += char('0' + fraction / 10);
    if (fraction % 10 != 0)
        text += char('0' + fraction % 10);
    return text;
}

void DebugDialog::draw(Artist& artist)
{
    Control::draw(artist);
    // Frames left out because nothing changed, when there were any in the last second.
    const u32 skipped = artist.skipped_per_second();
    m_fps.set_text("FPS: " + std::to_string(artist.fps()) + (skipped ? " SKIP: " + std::to_string(skipped) : ""));
    draw_text(m_fps, artist);
    draw_text(m_load, artist);
    m_dips.set_text("DIPS: " + std::to_string(artist.draw_calls()) + "\nQUADS: " +
                    std::to_string(artist.triangles() / 2) + "\nAREA: " +
                    hundredths_text(area_hundredths(artist.area())));
    draw_text(m_dips, artist);
    const Control* hovered = m_ui ? m_ui->hovered() : nullptr;
    if (hovered) {
        const Vector2<int> p = hovered->mouse_pos();
        m_pos.set_text("P: " + std::to_string(p.x) + ", " + std::to_string(p.y));
    } else {
        m_pos.set_text("P: -, -");
    }
    draw_text(m_pos, artist);
}

} // namespace tev
