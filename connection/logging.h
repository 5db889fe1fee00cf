// The logging categories, one per layer, off below warnings unless asked for
// with QT_LOGGING_RULES (for example "openframe.wire.debug=true"):
// openframe.wire every frame and read, openframe.connection the line's
// events, openframe.publish the broker's.
#pragma once

#include <QLoggingCategory>

namespace openframe {

Q_DECLARE_LOGGING_CATEGORY(lcWire)
Q_DECLARE_LOGGING_CATEGORY(lcConnection)
Q_DECLARE_LOGGING_CATEGORY(lcPublish)

}  // namespace openframe
