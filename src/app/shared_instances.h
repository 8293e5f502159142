// The owner of the process's shared instances that are made on first use:
// the scan indicator and the flash probe with their panels, and the
// enrolled-face store.
//
// Each is kept for the whole run, but none may outlive it: a panel is a Qt
// window (the indicator's with a running pulse animation), and destroyed
// after main returns, after the application object, it brings the process
// down. runApplication makes this object once the platform services are
// installed and before anything uses them, so it goes before them: the
// indicator is hidden (its power activity ended) and goes with its panel, the
// flash goes off and goes, and the store is let go, while the services, the
// event loop's thread and the QApplication still exist. None of them is made
// again after that.
//
//   AppServices services(presenceUi);
//   services.install();
//   SharedInstances sharedInstances;      // after the services, before their users
//   ...
//   qt.exec();
//
// User-interface thread only.
#pragma once

namespace orvanta {

class SharedInstances {
public:
    SharedInstances() = default;
    ~SharedInstances();
    SharedInstances(const SharedInstances&) = delete;
    SharedInstances& operator=(const SharedInstances&) = delete;
};

}  // namespace orvanta
