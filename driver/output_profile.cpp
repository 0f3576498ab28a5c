#include "driver/output_profile.h"

namespace pelomar::driver {

OutputSettings& output_settings() {
    static OutputSettings settings;
    return settings;
}

}  // namespace pelomar::driver
