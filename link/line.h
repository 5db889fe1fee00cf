// A line to the board that is opened by name: what a connection needs beyond
// reading and writing. BoardLink is the real one; tests put an in-memory line
// in its place.
#pragma once

#include <QObject>
#include <QString>

#include <string>

#include "engine/link.h"
#include "link/open_failure.h"

namespace openframe::link {

class Line : public QObject, public engine::Link {
    Q_OBJECT
  public:
    using QObject::QObject;

    // The same name does nothing; another name while open or opening closes
    // and opens again. Throws engine::LinkError as open() does.
    virtual void set_port_name(const std::string& name) = 0;
    virtual const std::string& port_name() const = 0;

    // Returns with connected() true, or with opening() true and exactly one
    // of opened() and open_failed() to follow. Already open or opening:
    // nothing. Throws engine::LinkError (often an OpenError) when it fails at
    // once.
    virtual void open(Diagnose diagnose) = 0;
    virtual bool opening() const = 0;

    // What the operator should know about the open line beyond its name.
    virtual std::string notice() const { return {}; }

  signals:
    void opened();
    void open_failed(const QString& reason);
};

}  // namespace openframe::link
