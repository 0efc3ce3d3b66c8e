#include "StringTable.h"

namespace {

struct Entry
{
    S id;
    const char *text; // UTF-8
};

constexpr Entry kStrings[] = {
    {S::AppTitle, "Pelko Atmel"},
    {S::PortOpenFailed,
     "Não foi possível abrir a porta serial. Escolha uma outra no menu \"Porta\""},
    {S::Ready, "Pronto"},
    {S::NoPort, "Sem porta serial"},
    {S::CommError, "Erro de comunicação"},
    {S::PortLost, "Porta serial perdida"},
    {S::ConnectionOk, "Conexão OK"},
    {S::MemoryErased, "Memória apagada!"},
    {S::WriteFailed, "Erro de gravação"},
    {S::Done, "Concluído"},
    {S::PleaseWait, "aguarde..."},
    {S::Erasing, "Apagando memória..."},
    {S::Writing, "Gravando"},
    {S::WritingAndVerifying, "Gravando e Verificando"},
    {S::Comparing, "Comparando"},
    {S::ProgressOf, "de"},
    {S::ProgressBytes, " bytes"},
    {S::LockWritten, "L.B. programado"},
    {S::LockRead, "L.B. lido"},
    {S::FuseWritten, "F.B. programado"},
    {S::FuseRead, "F.B. lido"},
    {S::UnableToWrite, "Unable to write to %s"},
    {S::FileTooLarge, "Arquivo muito grande para ser carregado"},
    {S::EepromTooSmall, "Tamanho do arquivo ultrapassa a capacidade da eeprom do chip."},
    {S::FlashTooSmall, "Tamanho do arquivo ultrapassa a capacidade da flash do chip."},
    {S::TitleError, "Erro"},
    {S::TitleWarning, "Aviso"},
    {S::TitleInformation, "Informação"},
    {S::TitleAttention, "Atenção"},
    {S::Hex32BitUnsupported, "Arquivos HEX no formato 32bits não são suportados!"},
    {S::HexInvalidFile, "Invalid .HEX file"},
    {S::HexInvalidEnd, "Invalid end of file in .HEX"},
    {S::HexUnsupportedBlock, "Invalid/unsupported block in.HEX file"},
    {S::HexChecksum, "Checksum error in .HEX file\r\r "},
    {S::HexLineTooShort, "Line %1 of .HEX file is too short for its record"},
    {S::HexLineLenOutOfRange,
     "HexLineLen %1 is out of range: a .HEX record holds 1 to 255 data bytes"},
    {S::HexBufferTooLarge,
     "%1 bytes of data cannot be written as 16-bit .HEX, which addresses at most 65536"},
    {S::HexDataBinIndex, "\"DataBin\" index out of space"},
    {S::HexDataUsedIndex, "\"DataUsed\" index out of space"},
    {S::BinTooLargeForHex,
     "O arquivo \"%1\" tem %2 bytes: mais de 65536 não cabem num arquivo HEX de 16 bits"},
    {S::CancelHint, "Interromper gravação/verificação"},
    {S::MemFlash, "flash"},
    {S::MemEeprom, "eeprom"},
    {S::ButtonCancel, "C"},
    {S::ButtonWrite, "Gravar"},
    {S::ButtonRead, "Ler"},
    {S::ButtonCompare, "Comparar"},
    {S::ButtonErase, "Apagar"},
    {S::ButtonExit, "Sair"},
    {S::ButtonTestConnection, "Testar conexão"},
    {S::ButtonHelp, "Ajuda"},
    {S::GroupFlashEeprom, "Flash/eeprom:"},
    {S::GroupLock89S, "Lock bits (89S):"},
    {S::GroupFuse8253, "Fuse bits (89S8253):  [checked = 1]"},
    {S::GroupLockAvr, "Lock bits (AVR):  [checked = 0 = programmed]"},
    {S::GroupFuseAvr, "Fuse bits (AVR):  [checked = 0 = programmed]"},
    {S::FuseAvrColumns, "high                                      low"},
    {S::Fuse1, "FUSE1"},
    {S::Fuse2, "FUSE2"},
    {S::Fuse3, "FUSE3"},
    {S::Fuse4, "FUSE4"},
    {S::LB1, "LB1"},
    {S::LB2, "LB2"},
    {S::BLB01, "BLB01"},
    {S::BLB02, "BLB02"},
    {S::BLB11, "BLB11"},
    {S::BLB12, "BLB12"},
    {S::Fuse7h, "RSTDISBL/S85X5C (7)"},
    {S::Fuse6h, "WDTON (6)"},
    {S::Fuse5h, "SPIEN (5)"},
    {S::Fuse4h, "CKOPT (4)"},
    {S::Fuse3h, "EESAVE (3)"},
    {S::Fuse2h, "BOOTSZ1 (2)"},
    {S::Fuse1h, "BOOTSZ0 (1)"},
    {S::Fuse0h, "BOOTRST (0)"},
    {S::Fuse7l, "BODLEVEL (7)"},
    {S::Fuse6l, "BODEN (6)"},
    {S::Fuse5l, "SUT1 (5)"},
    {S::Fuse4l, "SUT0 (4)"},
    {S::Fuse3l, "CKSEL3 (3)"},
    {S::Fuse2l, "CKSEL2 (2)"},
    {S::Fuse1l, "CKSEL1 (1)"},
    {S::Fuse0l, "CKSEL0 (0)"},
    {S::MenuChip, "Chip"},
    {S::MenuMode, "Gravação"},
    {S::MenuTools, "Ferramentas"},
    {S::MenuPort, "Porta"},
    {S::MenuHelp, "Ajuda"},
    {S::ChipAT89S8252, "AT89S8252 (8K)"},
    {S::ChipAT89S8253, "AT89S8253 (12K)"},
    {S::ChipAT89S53, "AT89S53 (12K)"},
    {S::ChipAT89S52, "AT89S52 (8K)"},
    {S::ChipAT89S51, "AT89S51 (4K)"},
    {S::ChipATmega8, "ATMEGA8/85X5 (8K)"},
    {S::ModeNormal, "Normal"},
    {S::ModeDiferencial, "Diferencial"},
    {S::ModeRapida, "Rápida"},
    {S::ToolHexToBin, "Converter HEX -> BIN"},
    {S::ToolBinToHex, "Converter BIN -> HEX"},
    {S::ToolHexEditor, "Editor hexadecimal"},
    {S::PortSelect, "Selecionar porta serial"},
    {S::HelpProgramming, "Gravação"},
    {S::HelpWiring, "Esquema"},
    {S::HelpAbout, "Sobre..."},
    {S::FilterBinHex, "Arquivos .BIN|*.bin|Arquivos .HEX|*.hex"},
    {S::FilterHex, "Arquivos .HEX|*.hex"},
    {S::FilterSaveBin, "Arquivos (.BIN)|*.bin"},
    {S::FilterBin, "Arquivos .BIN|*.bin"},
    {S::ExtBin, ".bin"},
    {S::HexCountInvalid, "Invalid byte count on line %1 of .HEX file"},
    {S::HexDataSizeNegative, "DataSize cannot be negative"},
    {S::FileOpenFailed, "Cannot open file \"%1\". %2"},
    {S::FileCreateFailed, "Cannot create file \"%1\". %2"},
    {S::FileReadFailed, "Read error on file \"%1\". %2"},
    {S::FileWriteFailed, "Write error on file \"%1\". %2"},
    {S::FileIsInput, "It is the input file."},
    {S::ZirUsage,
     "Uso: zir <comando> [argumentos]\n"
     "\n"
     "Comandos:\n"
     "%1"
     "\n"
     "Sai com 0 quando o comando termina bem, com 1 quando falha e com 2 quando os argumentos\n"
     "estão errados; a mensagem de erro vai para a saída de erro. Um arquivo de saída só\n"
     "aparece completo: nunca fica pela metade.\n"},
    {S::ZirUnknownVerb, "zir: comando desconhecido \"%1\". Veja zir --help."},
    {S::ZirWrongArguments, "zir %1: argumentos errados. Uso: zir %2"},
    {S::ZirHelpHex2Bin,
     "Converte um arquivo Intel HEX num arquivo binário, como \"Converter HEX -> BIN\"."},
    {S::ZirHelpBin2Hex,
     "Converte um arquivo binário (até 65536 bytes) em Intel HEX, como \"Converter BIN -> HEX\"."},
    // Program, read and compare; the command-line start.
    {S::Reading, "Lendo"},
    {S::BytesDifferent, "bytes diferentes"},
    {S::DataIdentical, "Os dados são idênticos"},
    {S::FileHasDifferences, "O arquivo possui diferenças."},
    {S::CompareStopped, "Interrompido: %1 de %2 bytes comparados"},
    {S::NothingToProgram, "Arquivo vazio: nada a gravar"},
    {S::NothingToCompare, "Arquivo vazio: nada a comparar"},
    {S::UsageHeading, "Utilização dos parâmetros:"},
    {S::UsageChip, "chip"},
    {S::UsageFile, "arquivo"},
    {S::UsageChipLine, "CHIP = s8252, s8253, s53, s52, s51 ou atmega8"},
    {S::UsageFileLine,
     "ARQUIVO = Arquivo a ser gravado. (A gravação será iniciada automaticamente)"},
    {S::ResetPrompt, "Pulse a chave RESET do microcontrolador e pressione OK"},
    // Lock and fuse bits
    {S::LockNotTaken, "L.B. não programado: o chip manteve outros bits (protegido?)"},
    {S::FuseNotTaken, "F.B. não programado: o chip manteve outros bits (protegido?)"},
    {S::ResetDisableQuestion,
     "\"RSTDISBL/S85X5C (7)\" está marcado. Num ATmega8 isso faz do pino RESET um pino de E/S, "
     "e o chip deixa de aceitar a gravação serial: daí em diante só um programador de alta "
     "tensão consegue gravá-lo.\n\nGravar os fuse bits assim mesmo?"},
    {S::NotForThisChip, "Não disponível para este chip"},
    // Installing: the serial port group.
    {S::PortGroupHint, "Seu usuário não tem acesso a esta porta, que pertence ao grupo \"%1\". "
                       "Entre nele com \"sudo adduser $USER %1\" e faça login de novo."},
    // The auxiliary windows: port dialog, hex editor, help, wiring picture, splash, About.
    {S::PortDialogCaption, "Selecionar porta serial"},
    {S::PortEmpty, "Escolha ou digite a porta serial conectada no gravador"},
    {S::PortBusy, "Aguarde o fim da operação em andamento para trocar de porta."},
    {S::PortOk, "OK"},
    {S::PortCancel, "Cancelar"},
    {S::EditorCaption, "Editor HEX"},
    {S::EditorMenuFile, "Arquivo"},
    {S::EditorOpen, "Abrir..."},
    {S::EditorSave, "Salvar"},
    {S::EditorSaveAs, "Salvar como..."},
    {S::EditorExit, "Sair"},
    {S::EditorMenuEdit, "Editar"},
    {S::EditorUndo, "Desfazer"},
    {S::EditorRedo, "Refazer"},
    {S::EditorGoTo, "Ir para endereço..."},
    {S::EditorFind, "Localizar bytes..."},
    {S::EditorInsertMode, "Modo INSERT"},
    {S::EditorReadOnly, "Somente leitura"},
    {S::EditorSaveQuestion, "O arquivo foi alterado. Deseja salvar alterações?"},
    {S::EditorGoToPrompt, "Endereço (hexadecimal):"},
    {S::EditorFindPrompt, "Bytes em hexadecimal (ex.: 02 00 3F):"},
    {S::EditorNotFound, "Sequência não encontrada."},
    {S::EditorBadAddress, "Endereço inválido. Digite um número hexadecimal até %1."},
    {S::EditorBadBytes, "Digite os bytes em pares hexadecimais, por exemplo 02 00 3F."},
    {S::HelpCaption, "Ajuda"},
    // clang-format off
    {S::HelpText,
     "\r\n"
     "Vevazeze ZIR para microcontroladores da família Atmel 89S e Atmega8, Atmega8515 e Atmega8535\r\n"
     "\r\n"
     "\r\n"
     "-GRAVAÇÃO-\r\n"
     "Modo Normal: O arquivo é byte a byte gravado e verificado no chip, se ocorre algum erro na gravação o programa tenta\r\n"
     "corrigir gravando o byte novamente com velocidade de comunicação mais baixa.\r\n"
     "Modo Diferencial: O arquivo é comprado com os dados gravados no chip, depois é feita a gravação apenas dos bytes\r\n"
     "diferentes. (OBS: Modo disponível apenas para AT89S8252/S53).\r\n"
     "Modo Rápido: Igual ao Modo Normal, mas somente os primeiros 15 bytes são verificados se foram gravados corretamente.\r\n"
     "\r\n"
     "-LOCK BITS (89S)-\r\n"
     "1: Desabilita o uso de instruções MOVC executadas em memória externa para ler bytes da memória interna, e desabilita\r\n"
     "gravação da memória interna.\r\n"
     "2: Igual ao 1, e também desabilita a leitura da memória de programa interna.\r\n"
     "3: Igual ao 2, e também desabilita a execução de programas em memória externa.\r\n"
     "- Depois que algum Lock Bit foi ativado, o único modo de destravar é limpando a memória.\r\n"
     "- Em alguns microcontroladores é necessário desligar e ligar a alimentação após limpar os lock bits.\r\n"
     "\r\n"
     "-LOCK BITS (AVR)-\r\n"
     "Quando um lockbit está selecionado, significa que ele está programado (está em zero).\r\n"
     "Cuidado para não ativar algum lockbit que desabilita a comunicação ISP.\r\n"
     "\r\n"
     "-FUSE BITS (AVR)-\r\n"
     "Quando um fusebit está selecionado, significa que ele está programado (está em zero).\r\n"
     "Os fusebits não são limpos pelo botão de apagar memória.\r\n"
     "\r\n"
     "-LIMPAR MEMÓRIA-\r\n"
     "Todas as memórias internas (flash, eeprom) e os Lock Bits serão apagados.\r\n"
     "\r\n"
     "-PARÂMETROS-\r\n"
     "A utilização dos parâmetros possibilita chamar o Pelko a partir de outros programas.\r\n"
     "O programa aceita dois parâmetros para gravar a memória de programa pela linha de comando:\r\n"
     "1: Informa o tipo do chip a ser gravado. Os valores podem ser: s8252, s8253, s51, s52, s53 ou atmega8.\r\n"
     "2: Informa o nome do arquivo a ser gravado. O programa iniciará a gravação do arquivo imediatamente.\r\n"
     "Ex: Pelko.exe s53 arquivo.bin\r\n"
     "\r\n"
     "-FERRAMENTAS-\r\n"
     "Conversor de arquivos entre os formatos HEX (Intel-HEX com endereçamento 16bits) e BIN (arquivo binário).\r\n"
     "Editor hexadecimal para arquivos. Permite fazer a edição de bytes nos arquivos, geralmente no formato .BIN.\r\n"
     "\r\n"
     "** OBS **\r\n"
     "Deixe a chave de Reset aberta (1) para o microcontrolador ficar no modo de gravação, e fechada (0) para ele executar o programa gravado.\r\n"
     "No caso dos AVR é o contrário: Reset fechada (0) para o microcontrolador ficar no modo de gravação, e aberta (1) para ele executar o programa gravado.\r\n"
     "Pulsar a chave de Reset do microcontrolador se ele não iniciar a gravação/leitura e tentar novamente.\r\n"
     "Verifique se o cristal esta oscilando e se a alimentação está estável, com capacitores para filtrar os 5V.\r\n"
     "No caso do Atmega8/85X5 que vem de fábrica com o oscilador interno ligado, não é necessário cristal.\r\n"
     "\r\n"
     "* AT89S8253 e ATMEGA8/85X5 *\r\n"
     "Na gravação da memória Flash, a memória EEprom também será apagada.\r\n"},
    // clang-format on
    {S::WiringCaption, "esquema de ligação"},
    {S::WiringNote, "Alimentar o circuito com 5V\r\n"
                    "Usar capacitor de 100uF entre 5V e terra\r\n"
                    "Confira no datasheet os pinos correspondentes para o Atmega"},
    {S::WiringPicture, "Esquema de ligação do gravador: DB9F, MAX232 e AT89SXX"},
    {S::AboutLine, "Vevazeze ZIR (Pelko Atmel) versão %1"},
    {S::SplashName, "Aguarde, o programa está iniciando"},
    {S::AccStatusState, "Estado"},
    {S::AccStatusProgress, "Progresso"},
    {S::AccStatusPort, "Porta serial"},
    {S::AccGauge, "Progresso da gravação"},
    {S::AccLockLevel, "Nível dos lock bits"},
    {S::AccPortName, "Porta serial"},
    {S::AccHexView, "Bytes do arquivo"},
};

constexpr bool inIdOrder()
{
    for (int i = 0; i < int(sizeof kStrings / sizeof kStrings[0]); ++i)
        if (int(kStrings[i].id) != i)
            return false;
    return int(sizeof kStrings / sizeof kStrings[0]) == int(S::Count_);
}
static_assert(inIdOrder(), "the string table must list every id once, in enum order");

} // namespace

QString str(S id)
{
    return QString::fromUtf8(kStrings[int(id)].text);
}
