// The window's title through a whole run on the built content, as the window shows it after
// each frame: the scene that is loading or playing, and where the sound goes once it plays.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/window_title.h"
#include "driver/run_demo.h"
#include "pc/key_script.h"
#include "pc/pc.h"

namespace pelomar {
namespace {

// The titles in the order they were shown, each once.
class TitleLog final : public pc::FrameSink {
public:
    TitleLog(std::uint16_t lpt1, std::uint16_t lpt2) : lpt1_(lpt1), lpt2_(lpt2) {}
    const pc::PcInput* machine = nullptr;
    std::vector<std::string> titles;
    void frame_done(std::uint32_t, const pc::Frame&) override {
        std::string title = app::window_title(*machine, lpt1_, lpt2_);
        if (titles.empty() || titles.back() != title) {
            titles.push_back(std::move(title));
        }
    }

private:
    std::uint16_t lpt1_;
    std::uint16_t lpt2_;
};

std::vector<std::string> titles_of_run(const char* key, std::uint16_t lpt1, std::uint16_t lpt2) {
    pc::PcConfig config;
    config.data_dir = PELOMAR_DATA_DIR;
    config.lpt1 = lpt1;
    config.lpt2 = lpt2;
    config.stop_after_frame = 1800;
    const pc::KeyScriptResult keys =
        pc::parse_key_script(std::string(key) + "@20 esc@500 esc@1100 esc@1700");
    EXPECT_EQ(keys.error, "");
    config.keys = keys.events;
    TitleLog log(lpt1, lpt2);
    pc::PcSinks sinks;
    sinks.frames = &log;
    pc::Pc pc(config, sinks);
    log.machine = &pc;
    try {
        driver::run_demo(pc);
    } catch (const machine::ProgramExit&) {
    } catch (const pc::PowerOff&) {
    }
    return log.titles;
}

TEST(WindowTitle, FollowsTheScenesAndTheSound) {
    const std::string prompt = "pelomar — the prompt";
    const std::string glide = "pelomar — the glide";
    const std::string marquee = "pelomar — the marquee";
    const std::string finale = "pelomar — the finale";
    const auto played = [&](const std::string& sound) {
        return std::vector<std::string>{prompt, glide, glide + sound, marquee + sound,
                                        finale + sound};
    };
    const std::string nowhere = " · no sound (no such parallel port)";
    const struct {
        const char* key;
        std::uint16_t lpt1, lpt2;
        std::vector<std::string> titles;
    } cases[] = {
        {"1", 0x378, 0x278, played(" · DAC on LPT1")},
        {"2", 0x378, 0x278, played(" · DAC on LPT2")},
        {"3", 0x378, 0x278, played(" · PC speaker")},
        {"1", 0x3BC, 0x378, played(" · DAC on LPT1")},
        {"2", 0x378, 0, played(nowhere)},
        {"1", 0, 0x278, played(nowhere)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("key ") + c.key + ", LPT1 " + std::to_string(c.lpt1) + ", LPT2 " +
                     std::to_string(c.lpt2));
        EXPECT_EQ(titles_of_run(c.key, c.lpt1, c.lpt2), c.titles);
    }
}

}  // namespace
}  // namespace pelomar
