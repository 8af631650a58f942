#include "game/main/zarn.h"

int main()
{
    tev::Zarn app;
    return app.run();
}
