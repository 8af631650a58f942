// Defined beside the classes it registers, so that a program that links the field links its block.
#include "game/field/registerfield.h"

#include "engine/base/class.h"
#include "game/field/bigtoken.h"
#include "game/field/block.h"
#include "game/field/bug.h"
#include "game/field/car.h"
#include "game/field/cargo.h"
#include "game/field/cell.h"
#include "game/field/decor.h"
#include "game/field/demon.h"
#include "game/field/field.h"
#include "game/field/head.h"
#include "game/field/item.h"
#include "game/field/nippers.h"
#include "game/field/prize.h"
#include "game/field/token.h"

namespace tev {

void register_field_types()
{
    using rtti::register_class;
    // The block's fixed order: Block, Box, Demon, Nippers, Lock, Prize, Field, Item, Token, Cargo,
    // Car, Head, Bug, BigToken, Cell, Decor.
    register_class<Block, BigToken>();
    register_class<Box, Token>();
    register_class<Demon, Item>();
    register_class<Nippers, Item>();
    register_class<Lock, BigToken>();
    register_class<Prize, Token>();
    register_class<Field>();
    register_class<Item>();
    register_class<Token, Item>();
    register_class<Cargo, Token>();
    register_class<Car, Token>();
    register_class<Head, Car>();
    register_class<Bug, Token>();
    register_class<BigToken, Token>();
    register_class<Cell>();
    register_class<Decor, Item>();
}

} // namespace tev
