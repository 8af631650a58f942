#pragma once

// A list of sample handles read from the skin, of which one is chosen per use (the field's
// explosion tones and samples). The handles load their samples on first use.

#include <vector>

#include "engine/res/reshandle.h"
#include "engine/sound/sound.h"

namespace tev {

using SampleVariants = std::vector<ResHandle<Sample>>;

} // namespace tev
