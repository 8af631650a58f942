#include "tools/storyboards.h"

#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

#include "tools/levelfile.h"

namespace tev::tools {

namespace fs = std::filesystem;

// A small normal board whose goals are two plates in its middle, where most runs pass, with the
// mission's prizes closed in its bottom row: the block a prize opens into rests there at once and
// is taken. A fight's board is plain. Both leave the bot an easy win well within the level's time.
std::string generated_board(const BoardMission& m)
{
    std::ostringstream out;
    out << "// Mission " << m.id << ", written by tev_storygen.\n";
    const int side = 6;
    for (int y = 0; y < side; ++y) {
        out << "row";
        for (int x = 0; x < side; ++x)
            out << (!m.fight && (y == 2 || y == 3) && x == y ? " p1" : " .");
        out << "\n";
    }
    if (m.fight)
        out << "rules fight\n";
    // Every other cell of the bottom row first, then the ones between, then the row above.
    for (std::size_t i = 0; i < m.prizes; ++i) {
        const int k = int(i) % side, half = side / 2;
        const int x = k < half ? 1 + 2 * k : 2 * (k - half);
        out << "item items.prize " << x << " " << side - 1 - int(i) / side << " prize " << i << "\n";
    }
    return out.str();
}

std::string story_board(const fs::path& boards, const BoardMission& m)
{
    const fs::path file = boards / ("m" + std::to_string(m.id) + ".level");
    if (boards.empty() || !fs::exists(file))
        return generated_board(m);
    std::ifstream in(file, std::ios::binary);
    if (!in)
        throw std::runtime_error(file.string() + ": cannot be read");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (text.size() > LevelText::max_text)
        throw std::runtime_error(file.string() + ": a level text is at most " + std::to_string(LevelText::max_text) +
                                 " bytes");
    return text;
}

} // namespace tev::tools
