// The level writer: turns level texts (m<N>.level: the story's boards, tools/story/boards/, as the
// story generator hands them on) into the level maps "maps/m<N>.map" of the program folder,
// through the field's own map writer, over the resource manager and the skin of that folder
// (items are made from its nodes).
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

#include "engine/anim/keycontroller.h"
#include "engine/anim/spline.h"
#include "engine/base/files.h"
#include "engine/base/registerall.h"
#include "engine/render/texture.h"
#include "engine/res/reshandledesc.h"
#include "engine/skin/skinatom.h"
#include "engine/sound/audio.h"
#include "engine/sprites/spritebase.h"
#include "engine/ui/registerui.h"
#include "engine/window/window.h"
#include "game/data/gamedata.h"
#include "game/data/registergame.h"
#include "game/field/field.h"
#include "game/field/registerfield.h"
#include "tools/genutil.h"
#include "tools/levelfile.h"
#include "tools/services.h"

namespace {

namespace fs = std::filesystem;

// The level number of "m<N>.level".
int level_number(const fs::path& file)
{
    const std::string stem = file.stem().string();
    if (file.extension() != ".level" || stem.size() < 2 || stem.size() > 7 || stem[0] != 'm' ||
        stem.find_first_not_of("0123456789", 1) != std::string::npos)
        throw std::runtime_error(file.string() + ": a level text is named m<number>.level");
    return std::stoi(stem.substr(1));
}

std::string read_text(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    if (!in)
        throw std::runtime_error(file.string() + ": cannot be read");
    std::string text;
    char buffer[4096];
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
        text.append(buffer, std::size_t(in.gcount()));
        // One byte more than allowed is enough for the parser to refuse it.
        if (text.size() > tev::LevelText::max_text)
            break;
    }
    return text;
}

// The tools' services and, over them, the game data the items read.
class GameServices {
public:
    explicit GameServices(const fs::path& folder) : m_services(folder) { tev::GameData::load(); }
    ~GameServices() { tev::GameData::unload(); }
    GameServices(const GameServices&) = delete;
    GameServices& operator=(const GameServices&) = delete;

private:
    tev::tools::Services m_services;
};

} // namespace

int main(int argc, char** argv)
{
    return tev::tools::run_main("tev_levelgen", [&] {
        if (argc < 2)
            throw std::runtime_error("usage: tev_levelgen <program folder> <level text>...");
        std::vector<fs::path> files;
        // A folder stands for its level texts, in name order.
        for (int i = 2; i < argc; ++i) {
            const fs::path given = fs::absolute(argv[i]);
            if (!fs::is_directory(given)) {
                files.push_back(given);
                continue;
            }
            std::vector<fs::path> texts;
            for (const auto& entry : fs::directory_iterator(given))
                if (entry.path().extension() == ".level")
                    texts.push_back(entry.path());
            std::sort(texts.begin(), texts.end());
            files.insert(files.end(), texts.begin(), texts.end());
        }
        tev::register_game_tool_types();
        GameServices services(argv[1]);
        for (const fs::path& file : files) {
            const int number = level_number(file);
            const tev::LevelText level = tev::parse_level_text(read_text(file), file.filename().string());
            tev::SharedPtr<tev::Field> field = tev::build_level(level);
            field->m_level = number;
            field->m_map_name = tev::FilePath("maps/m" + std::to_string(number) + ".map").str();
            fs::create_directories("maps");
            if (!field->save_level())
                throw std::runtime_error(file.string() + ": the map " + field->m_map_name + " was not written");
        }
    });
}
