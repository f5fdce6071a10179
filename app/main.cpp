#include "Application.h"

int main(int argc, char** argv) {
    // Web pages share their GL contexts with the windows; set before the application exists.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    CApplicationApp app(argc, argv);
    return app.Run();
}
