#include "Application.h"

int main(int argc, char** argv) {
    CApplicationApp app(argc, argv);
    return app.Run();
}
