#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "engine/base/buffer.h"
#include "engine/base/log.h"
#include "engine/base/registerall.h"
#include "game/main/zarn.h"

namespace {

// The "error" channel on stderr, so the cause of a failure is printed beside the message box
// text that names it. Lines end in LF there.
class StderrBuffer : public tev::Buffer {
public:
    StderrBuffer() : Buffer(tev::BM_CREATE | tev::BM_WRITE) {}
    tev::u32 write(const void* data, tev::u32 size) override
    {
        std::string text(static_cast<const char*>(data), size);
        for (std::size_t at; (at = text.find("\r\n")) != std::string::npos;)
            text.erase(at, 1);
        std::fputs(text.c_str(), stderr);
        return size;
    }
    tev::u32 read(void*, tev::u32) override { return 0; }
    tev::u32 seek(int, const tev::u32&) override { return 0; }
    bool eof() override { return true; }
    std::string name() override { return "[stderr]"; }
    tev::u32 size() override { return 0; }
};

// With BRINDLEWOOD_START_REPORT=1 the first frame prints one line to stderr: when each step of
// the start ended, in milliseconds since the process started (bench/startup.cpp reads it).
void report_start(const tev::Zarn& app)
{
    std::string line = "start";
    for (const tev::Zarn::Mark& m : app.start_marks())
        line += std::string(" ") + m.step + "=" + std::to_string(m.ms);
    std::fprintf(stderr, "%s\n", line.c_str());
    std::fflush(stderr);
}

} // namespace

int main()
{
    tev::Log::attach("error", std::make_unique<StderrBuffer>());
    tev::register_all();
    tev::Zarn app;
    const char* report = std::getenv("BRINDLEWOOD_START_REPORT");
    if (report && std::string(report) == "1")
        app.set_first_frame_handler([&app] { report_start(app); });
    return app.run();
}
