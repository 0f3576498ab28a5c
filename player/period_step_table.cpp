#include "player/period_step_table.h"

namespace pelomar::player {

namespace {

struct NoteValue {
    std::uint16_t period;
    std::uint16_t value;
};

// C-1 to B-3.
constexpr NoteValue note_values[] = {
    {856, 1048}, {808, 1112}, {762, 1176}, {720, 1248}, {678, 1320}, {640, 1392},
    {604, 1480}, {570, 1568}, {538, 1664}, {508, 1760}, {480, 1864}, {453, 1968},
    {428, 2096}, {404, 2216}, {381, 2352}, {360, 2488}, {339, 2640}, {320, 2792},
    {302, 2960}, {285, 3136}, {269, 3320}, {254, 3520}, {240, 3728}, {226, 3952},
    {214, 4184}, {202, 4432}, {190, 4696}, {180, 4976}, {170, 5272}, {160, 5584},
    {151, 5920}, {143, 6272}, {135, 6648}, {127, 7040}, {120, 7384}, {113, 7904},
};

constexpr PeriodStepTable make_table() {
    PeriodStepTable table{};
    for (const NoteValue& note : note_values) {
        table[note.period] = note.value;
    }
    return table;
}

constexpr PeriodStepTable table = make_table();

}  // namespace

const PeriodStepTable& period_step_table() {
    return table;
}

std::uint16_t step_for_period(std::uint16_t period, std::uint16_t step_divisor) {
    if (period >= table.size() || step_divisor == 0) {
        return 0;
    }
    return static_cast<std::uint16_t>(table[period] / step_divisor);
}

}  // namespace pelomar::player
