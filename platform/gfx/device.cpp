#include "platform/gfx/device.h"

#include "platform/gfx/devicecore.h"
#include "platform/gfx/gldevice.h"
#include "platform/gfx/vsync.h"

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

bool vertical_sync(const Device& device)
{
    const auto* core = dynamic_cast<const CoreDevice*>(&device);
    return core && core->vertical_sync();
}

} // namespace tev::gfx
