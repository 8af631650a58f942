// The level's rules from its mission's skin node, and the fight texts the pedestal shows.
#include <string>

#include "engine/base/exception.h"
#include "engine/base/files.h"
#include "engine/skin/skinreader.h"
#include "game/data/gamedata.h"
#include "game/field/field.h"

namespace tev {

namespace {

// SkinKey takes p down into the fighter's node for the length of this scope. On return p has to
// stand at the mission's node again, because load_rules goes on reading its other keys through the
// same path.
void read_fighter(SkinPath& p, StrCache key, Field::Fighter& f)
{
    static const StrCache k_health("health");
    static const StrCache k_iq("iq");
    static const StrCache k_spell("spell");
    static const StrCache k_sprite("sprite");
    SkinKey node(p, key);
    read_skin_child(p, k_health, f.health);
    read_skin_child(p, k_iq, f.iq);
    read_skin_child(p, k_spell, f.spell);
    read_skin_child(p, k_sprite, f.sprite);
}

} // namespace

// Needs m_level and the mission to be set beforehand. Values go straight into the fields as they
// are read, so when the demon check throws, the growing values and both fighters have already been
// replaced.
void Field::load_rules()
{
    SkinPath p(mission().m_path);
    // Level 12 gives maps/m12.map, with no zero padding.
    m_map_name = FilePath("maps/m" + std::to_string(m_level) + ".map").str();

    static const StrCache k_growing_share("growing_share");
    static const StrCache k_growing_time("growing_time");
    static const StrCache k_growing_limit("growing_limit");
    static const StrCache k_player("player");
    static const StrCache k_enemy("enemy");
    static const StrCache k_demons_limit("demons_limit");
    static const StrCache k_demons_on_screen("demons_on_screen");
    static const StrCache k_head_light("head_light");
    static const StrCache k_bad_move("bad_move");
    static const StrCache k_bad_talk("bad_talk");
    static const StrCache k_explode_token_samples("explode_token_samples");
    static const StrCache k_explode_samples("explode_samples");
    static const StrCache k_explode_tones("explode_tones");
    static const StrCache k_background("background");
    static const StrCache k_pedestal("pedestal");
    read_skin_child(p, k_growing_share, m_growing_share);
    read_skin_child(p, k_growing_time, m_growing_time);
    read_skin_child(p, k_growing_limit, m_growing_limit);
    // The order matters: text_param answers "health0" from entry 0, the player, and "health1" from
    // entry 1, the enemy.
    read_fighter(p, k_player, m_fighters[0]);
    read_fighter(p, k_enemy, m_fighters[1]);
    // Both demon values must be in before the check. A limit of 5 with 0 on screen throws, while a
    // limit of 0 lets any on-screen count pass.
    read_skin_child(p, k_demons_limit, m_demons_limit);
    read_skin_child(p, k_demons_on_screen, m_demons_on_screen);
    // The demon chance divides by the demons on screen.
    if (m_demons_limit > 0 && m_demons_on_screen < 1)
        TEV_THROW(Exception, "Level " + std::to_string(m_level) + ": \"demons_on_screen\" must be 1 or more when "
                                                                   "\"demons_limit\" is above 0.");
    read_skin_child(p, k_head_light, m_head_light);
    read_skin_child(p, k_bad_move, m_bad_move);
    read_skin_child(p, k_bad_talk, m_bad_talk);
    {
        // Four lists, one per child of the node in order; missing ones stay empty.
        SkinKey node(p, k_explode_token_samples);
        std::vector<StrCache> ids;
        // The text read here is dropped, so the call counts only for what read_skin_text itself
        // does about an absent node.
        if (!skin_node_exists(p)) {
            std::string missing;
            read_skin_text(p, missing);
        }
        skin_child_ids(p, ids);
        // Children are matched by position, not by name: two children fill lists 0 and 1 and clear
        // 2 and 3, so nothing stays from an earlier load. Children beyond the array's size are
        // ignored.
        for (std::size_t i = 0; i < m_explode_token_samples.size(); ++i) {
            if (i < ids.size())
                read_skin_child(p, ids[i], m_explode_token_samples[i]);
            else
                m_explode_token_samples[i].clear();
        }
    }
    read_skin_child(p, k_explode_samples, m_explode_samples);
    read_skin_child(p, k_explode_tones, m_explode_tones);
    // Pairs each key with the field it fills; a further sample needs only a row here.
    static const std::pair<const char*, ResHandle<Sample> Field::*> k_samples[] = {
        {"explode_plate_sample", &Field::m_plate_sample}, {"explode_chain_sample", &Field::m_chain_sample},
        {"explode_liana_sample", &Field::m_liana_sample}, {"explode_gloom_sample", &Field::m_gloom_sample},
        {"select_sample", &Field::m_select_sample},       {"swap_sample", &Field::m_swap_sample},
        {"mismatch_sample", &Field::m_mismatch_sample},   {"win_sample", &Field::m_win_sample},
        {"fail_sample", &Field::m_fail_sample},
    };
    for (const auto& [key, member] : k_samples)
        read_skin_child(p, StrCache(key), this->*member);
    read_skin_child(p, k_background, m_background);
    read_skin_child(p, k_pedestal, m_pedestal);
    // The provider holds a bare this, so it must not be called after the field is gone.
    if (m_pedestal)
        m_pedestal->set_data_provider(
            [this](const std::string& name, std::string& value) { return text_param(name, value); });
    set_background_scroll({0.5f, 0.5f});
}

// For other names it returns false and leaves value untouched.
bool Field::text_param(const std::string& name, std::string& value) const
{
    if (name == "health0" || name == "health1") {
        // Index 6 is the digit right after "health". The number is the fighter's current value at
        // the time of the call, not the health that read_fighter loaded.
        value = std::to_string(m_fighters[name[6] == '0' ? 0 : 1].current);
        return true;
    }
    return false;
}

} // namespace tev
