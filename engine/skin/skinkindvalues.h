#pragma once

// Values an object kind reads from its skin node, kept per node path while the skin is unchanged
// (Skin::changes): objects made many times from one node, such as the board's tokens, read their
// keys once. Values whose text may evaluate differently each time (a call of rand) are never kept:
// every object reads those afresh, as it would without the cache.

#include <initializer_list>
#include <optional>

#include "engine/skin/skin.h"
#include "engine/skin/skinpathtable.h"

namespace tev {

// Whether every key's node under the path has a value that evaluates to the same text each time.
bool skin_values_constant(const SkinPath& path, std::initializer_list<StrCache> keys);

template <class Values>
class SkinKindValues {
public:
    // The values kept for the path under the current skin, or null: the caller then reads them
    // itself and offers them to keep().
    const Values* find(const SkinPath& path)
    {
        if (m_changes != Skin::changes()) {
            m_kept.clear();
            m_changes = Skin::changes();
        }
        const std::optional<Values>* kept = m_kept.find(path);
        return kept && *kept ? &**kept : nullptr;
    }

    // Keeps the values just read for the path when the keys' values are constant; else the path is
    // marked so that the next read skips the test.
    void keep(const SkinPath& path, std::initializer_list<StrCache> keys, const Values& values)
    {
        if (!Skin::instance() || m_changes != Skin::changes() || m_kept.find(path))
            return;
        m_kept.insert(path, skin_values_constant(path, keys) ? std::optional<Values>(values) : std::nullopt);
    }

private:
    SkinPathTable<std::optional<Values>> m_kept;
    u64 m_changes = 0;
};

} // namespace tev
