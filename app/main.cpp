/*
 * Hands one identity record first to the process preparation and then to the application object,
 * which creates the two forms in order and runs; what the run returns becomes the exit code.
 */
#include "forms/formsapplication.h"
#include "ui/Unit1.h"
#include "ui/Unit2.h"

namespace {

const ApplicationIdentity TabelaPeriodica = {
    .programName = "tabela-periodica",
    .iconResource = ":/MAINICON.ico",
    .noDisplayMessage = "não foi possível abrir a tela: nenhum servidor X nem compositor Wayland respondeu "
                        "(DISPLAY ou WAYLAND_DISPLAY)",
    .noWaylandMessage = "não foi possível abrir a tela: falta o plugin de plataforma wayland do Qt "
                        "(pacote qt6-wayland)",
    .unknownErrorMessage = "Erro desconhecido.",
    .language = "pt_BR",
};

} // namespace

int main()
{
    // Static, so it can run before an application object exists.
    FormsApplication::prepareProcess(TabelaPeriodica);
    FormsApplication Application(TabelaPeriodica);
    Application.Initialize();
    Application.CreateForm(Form1);
    Application.CreateForm(Form2);
    return Application.Run();
}
