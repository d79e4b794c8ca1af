// A plug-in of another interface: the application must refuse it.
#include <QObject>
#include <QtPlugin>

class WrongInterfacePlugin : public QObject {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "app.quorvane.NotTheUpdaterPlugin/1")
};

#include "WrongInterfacePlugin.moc"
