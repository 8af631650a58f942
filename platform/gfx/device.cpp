#include "platform/gfx/device.h"

#include "platform/gfx/gldevice.h"

namespace tev::gfx {
namespace {

DriverFactory& factory()
{
    static DriverFactory f;
    return f;
}

} // namespace

std::unique_ptr<Driver> create_driver()
{
    if (factory()) {
        return factory()();
    }
    return create_gl_driver();
}

void set_driver_factory(DriverFactory f)
{
    factory() = std::move(f);
}

} // namespace tev::gfx
