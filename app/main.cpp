#include "Unit1.h"
#include "Unit2.h"
#include "formsapplication.h"

int main()
{
    FormsApplication Application;
    Application.Initialize();
    Application.CreateForm(Form1);
    Application.CreateForm(Form2);
    return Application.Run();
}
