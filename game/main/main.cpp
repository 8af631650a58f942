#include "engine/base/registerall.h"
#include "game/main/zarn.h"

int main()
{
    tev::register_all();
    tev::Zarn app;
    return app.run();
}
