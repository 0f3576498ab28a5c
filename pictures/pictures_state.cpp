#include "pictures/pictures.h"
#include "pictures/roll_scene.h"

namespace pelomar::pictures {

void reset_pictures_state() {
    picture_geometry() = PictureGeometry{};
    roll_state() = RollState{};
}

}  // namespace pelomar::pictures
