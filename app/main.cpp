/*
 * Starts the program and returns what Run gives back as the exit status. One constant holds the
 * identity and user-facing texts, and both the process preparation and the application object take
 * it. The forms are created between Initialize and Run, Form1 before Form2.
 */
#include "forms/formsapplication.h"
#include "ui/Unit1.h"
#include "ui/Unit2.h"

namespace {

// The designated initialisers must keep the order in which the struct declares its members, or
// this won't compile. %1 and %2 stand for values put in later: in fewDescriptorsMessage %1 is the
// limit and %2 the need, so a reworded text must keep each number with its meaning.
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
    .fewDescriptorsMessage = "poucos descritores de arquivo: o limite é %1 e o programa precisa de %2 (ulimit -n)",
    .smallStackMessage = "pilha pequena demais: o limite é %1 KB e o programa precisa de %2 KB (ulimit -s)",
    .cannotCatchSignalsMessage = "os sinais de término não podem ser atendidos: socketpair falhou",
    .silentSessionBusMessage = "o barramento de sessão (%1) não respondeu em %2 ms; o programa segue sem ele",
    .silentAccessibilityMessage = "%1 não respondeu em %2 ms; o programa segue sem acessibilidade",
    .accessibilityBusName = "o barramento de acessibilidade (%1)",
    .accessibilityRegistryName = "o registro de acessibilidade (%1)",
    .accessibilityLauncherName = "o lançador do barramento de acessibilidade (%1)",
    .sessionBusName = "o barramento de sessão",
};

} // namespace

int main()
{
    // Called on the class because it has to run before the application object exists.
    FormsApplication::prepareProcess(TabelaPeriodica);
    FormsApplication Application(TabelaPeriodica);
    Application.Initialize();
    Application.CreateForm(Form1);
    Application.CreateForm(Form2);
    return Application.Run();
}
