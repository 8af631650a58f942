#pragma once

#include "engine/app/application.h"

namespace tev {

class APIWindow;

// The game application: starts the services in their fixed order and stops them in reverse.
class Zarn : public Application {
public:
    Zarn();
    void start() override;
    void stop() override;

private:
    APIWindow* m_window = nullptr;
};

} // namespace tev
