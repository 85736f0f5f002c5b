#include "form3.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    rv::setUpApplication();
    rv::Form3 form;
    form.show();
    return QApplication::exec();
}
