// The stream reader: AurivestraHttpStreamReader <address> <data file> <finish file> <size file>.
// The program starts it for each stream it opens and reads the files while they grow.
#include "streamreader/HttpStreamReader.h"
#include "foundation/StreamUrl.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    QTextStream errors(stderr);
    if (arguments.size() != 5) {
        errors << "usage: " << arguments.value(0) << " <address> <data file> <finish file> <size file>\n";
        return 2;
    }
    std::string why;
    if (!StreamUrlAcceptable(arguments[1].toStdString(), why)) {
        errors << arguments.value(0) << ": " << QString::fromStdString(why) << '\n';
        return 2;
    }
    THttpStreamReader reader(arguments[2], arguments[3], arguments[4]);
    if (QString reason; !reader.Start(arguments[1], reason)) {
        errors << reason << '\n';
        return 1;
    }
    return QCoreApplication::exec();
}
