// Entry points whose real bodies belong to later subsystems.
#include "store/AppStore.h"

namespace quorvane {

}  // namespace quorvane
