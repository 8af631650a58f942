#pragma once

// The token that occupies a cell. Its rules (moving, matching, its record and kinds) come with the
// token's own change; until then it is an item and nothing more, and it is not registered, so a
// record naming a token fails with "type descriptor not found, unable to create instance.".

#include "game/field/item.h"

namespace tev {

class Token : public Item {
public:
    Token() = default;
    Token(const Token&) = default;
};

} // namespace tev

TEV_TYPE_NAME(tev::Token, "class tev::Token");
