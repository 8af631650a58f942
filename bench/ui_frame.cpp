// The UI's frame over a tree of 500 visible controls, three levels deep (10 panels of 7 rows of
// 6 cells), each with a one-quad sprite that takes the control's rectangle and state: per frame
// one mouse move that changes the hovered cell (hit test and hover change) and one run of the
// draw task into the recording device. The target is under 0.3 ms a frame on one core.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "engine/ui/control.h"
#include "engine/ui/rootcontrol.h"
#include "engine/ui/ui.h"
#include "tests/support/blocktables.h"
#include "tests/support/drawscene.h"

namespace {

using namespace tev;

constexpr int k_panels = 10;
constexpr int k_rows = 7;
constexpr int k_cells = 6;
constexpr int k_controls = k_panels * (1 + k_rows * (1 + k_cells));

class Tree {
public:
    explicit Tree(Control& root) : m_root(root)
    {
        for (int p = 0; p < k_panels; ++p) {
            Control& panel = add(root, (p % 5) * 204, (p / 5) * 384, 200, 380);
            for (int r = 0; r < k_rows; ++r) {
                Control& row = add(panel, 10, 10 + r * 52, 180, 50);
                for (int c = 0; c < k_cells; ++c)
                    add(row, c * 30, 5, 28, 40);
            }
        }
    }
    ~Tree()
    {
        for (Control* panel : m_panels)
            m_root.detach(panel);
    }
    Tree(const Tree&) = delete;
    Tree& operator=(const Tree&) = delete;

    std::size_t size() const { return m_controls.size(); }

private:
    Control& add(Control& parent, int x, int y, int w, int h)
    {
        m_controls.push_back(std::make_unique<Control>(nullptr));
        Control& c = *m_controls.back();
        c.set_position({x, y});
        c.set_size({w, h});
        SharedPtr<Sprite> sprite(new test::QuadSprite);
        sprite->set_inherit_bits(~0u, IF_RECT | IF_STATE | IF_DATA);
        c.set_sprite(sprite);
        parent.attach(&c);
        if (&parent == &m_root)
            m_panels.push_back(&c);
        return c;
    }

    Control& m_root;
    std::vector<std::unique_ptr<Control>> m_controls;
    std::vector<Control*> m_panels;
};

void BM_UiFrame(benchmark::State& state)
{
    test::RecScene scene;
    scene.attach("control { x 0\n y 0\n z 0\n sx 32\n sy 32\n x_snap left\n y_snap top\n sx_snap absolute\n"
                 " sy_snap absolute\n z_snap normal\n hidden false\n disabled false\n transparency none\n"
                 " dblclicks false\n hw_cursor \"\"\n sw_cursor \"\"\n sprite \"\" }\n"
                 "ui { name ui\n hw_cursor false\n dblclick_time 400\n root_control : control { } }\n");
    SharedPtr<UI> ui(new UI(SkinPath("ui"), scene.window(), scene.artist));
    Mainframe::instance()->register_service(ui);
    {
        Tree tree(*ui->root());
        if (tree.size() != std::size_t(k_controls))
            state.SkipWithError("wrong tree size");
        // A cell of the first panel and one of the last, in turn.
        const Vector2<int> points[2] = {{25, 30}, {4 * 204 + 100, 384 + 200}};
        int frame = 0;
        ui->draw();
        for (auto _ : state) {
            ui->on_mouse_move(points[frame++ & 1]);
            ui->draw();
        }
        state.counters["controls"] = double(tree.size());
        state.counters["vertices_per_frame"] = double(scene.vertices()) / double(state.iterations() + 1);
    }
    Mainframe::instance()->unregister_service(ui);
}
BENCHMARK(BM_UiFrame)->Unit(benchmark::kMicrosecond);

} // namespace

const tev::test::FolderBlocks bench_blocks(__FILE__, [] { return tev::test::ui_blocks(); });
