/*
 * Gives each declared category its one definition, with the name that logging rules match.
 */
#include "connection/logging.h"

namespace openframe {

Q_LOGGING_CATEGORY(lcWire, "openframe.wire", QtWarningMsg)
Q_LOGGING_CATEGORY(lcConnection, "openframe.connection", QtWarningMsg)
Q_LOGGING_CATEGORY(lcPublish, "openframe.publish", QtWarningMsg)

}  // namespace openframe
