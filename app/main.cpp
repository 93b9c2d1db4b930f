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
    .noInputMethodMessage = "o método de entrada ibus não respondeu; o programa segue sem ele",
    .undrawableScreenMessage = "não é possível desenhar nesta tela: o Qt não desenha com %1 bits de cor "
                               "(use 16 ou 24 bits)",
    .displayLostMessage = "a conexão com o servidor X caiu (o servidor terminou?)",
    .unknownPlatformMessage = "o Qt não tem o plugin de plataforma \"%1\" (QT_QPA_PLATFORM); os disponíveis são: %2",
};

} // namespace

int main()
{
    FormsApplication::prepareProcess(TabelaPeriodica);
    FormsApplication Application(TabelaPeriodica);
    Application.Initialize();
    Application.CreateForm(Form1);
    Application.CreateForm(Form2);
    return Application.Run();
}
