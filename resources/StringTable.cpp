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
     "Uso: zir <comando> [opções] [argumentos]\n"
     "\n"
     "Comandos:\n"
     "%1"
     "\n"
     "Opções dos comandos que falam com o chip:\n"
     "  -P, --port PORT     COMn, /dev/..., ttyUSB0 ou sim:<chip>[:<arquivo>]; sem ela, a\n"
     "                      variável de ambiente ZIR_PORT\n"
     "  -p, --chip CHIP     s8252, s8253, s53, s52, s51 ou atmega8\n"
     "  -m, --memory MEM    flash (o padrão) ou eeprom\n"
     "  --mode MODO         normal (o padrão), diferencial ou rapida\n"
     "  -q, --quiet         sem a linha de progresso\n"
     "  --force             grava também os fuse bits que tiram o RESET (RSTDISBL)\n"
     "\n"
     "Os resultados vão para a saída padrão; as mensagens, para a saída de erro, e o progresso\n"
     "também, numa só linha, quando ela é um terminal. Um arquivo comum de saída só aparece\n"
     "completo, nunca pela metade; \"-\", um pipe ou um dispositivo recebem os bytes direto.\n"
     "\n"
     "Códigos de saída:\n"
     "  0    terminou bem (compare: os dados são idênticos)\n"
     "  1    falhou: o chip não respondeu, a porta não abriu ou se perdeu, erro de arquivo\n"
     "  2    argumentos errados\n"
     "  3    o conteúdo do chip está errado: a verificação falhou, compare achou diferenças,\n"
     "       um lock ou fuse gravado não pegou\n"
     "  130  interrompido (Ctrl-C): nada foi concluído e as linhas foram liberadas\n"},
    {S::ZirUnknownVerb, "zir: comando desconhecido \"%1\". Veja zir --help."},
    {S::ZirWrongArguments, "zir %1: argumentos errados. Uso: zir %2"},
    {S::ZirHelpHex2Bin,
     "Converte um arquivo Intel HEX num arquivo binário, como \"Converter HEX -> BIN\".\n"
     "      \"-\" é a entrada ou a saída padrão."},
    {S::ZirHelpBin2Hex,
     "Converte um arquivo binário (até 65536 bytes) em Intel HEX, como \"Converter BIN -> HEX\".\n"
     "      \"-\" é a entrada ou a saída padrão."},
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
    // Port errors that name the fix, and zir's device verbs.
    {S::PortMissing,
     "A porta %1 não existe. Portas presentes: %2. Confira o cabo ou o adaptador e escolha "
     "uma delas."},
    {S::PortNoneListed, "nenhuma"},
    {S::PortDenied,
     "Sem permissão para abrir a porta %1: ela pertence ao grupo %2. Adicione seu usuário a "
     "esse grupo com\n    sudo usermod -aG %2 $USER\ne depois saia da sessão e entre de novo."},
    {S::PortDeniedToGroup,
     "Sem permissão para abrir a porta %1, e nem o grupo dela (%2) pode lê-la e escrevê-la: "
     "peça a quem administra o sistema que dê acesso a ela ao grupo dialout."},
    {S::PortBusy,
     "A porta %1 está em uso por outro programa. Feche esse programa e tente de novo."},
    {S::PortOtherError, "Não foi possível abrir a porta %1: %2"},
    {S::SimPortMalformed,
     "Porta simulada inválida: \"%1\". Use sim:<chip> ou sim:<chip>:<arquivo>, com o chip "
     "entre %2."},
    {S::SimStateCorrupt,
     "O arquivo de estado %1 está corrompido (cortado ou alterado). Apague-o para começar "
     "com um chip novo, ou use outro arquivo."},
    {S::SimStateOtherChip,
     "O arquivo de estado %1 é de outro chip (%2), não do %3. Use sim:%2:%1 ou outro arquivo."},
    {S::SimStateUnreadable, "Não foi possível ler o arquivo de estado %1: %2"},
    {S::SimStateNotCreated, "Não foi possível criar o arquivo de estado %1: %2"},
    {S::ZirHelpTest, "Testa a conexão e diz que chip respondeu, como \"Testar conexão\"."},
    {S::ZirHelpErase, "Apaga o chip, como \"Apagar\"."},
    {S::ZirHelpProgram, "Grava e verifica um arquivo .bin ou .hex, como \"Gravar\"."},
    {S::ZirHelpRead, "Lê a memória inteira para um arquivo .bin, como \"Ler\"."},
    {S::ZirHelpCompare, "Compara um arquivo .bin ou .hex com a memória, como \"Comparar\"."},
    {S::ZirHelpLock,
     "Lê ou grava os lock bits: nos AT89S, write 1, 2 ou 3 (o nível); no ATmega8,\n"
     "      o byte em hexadecimal (write 0xFC)."},
    {S::ZirHelpFuse,
     "Lê ou grava os fuse bits em hexadecimal: write LOW HIGH no ATmega8, write BYTE\n"
     "      no AT89S8253."},
    {S::ZirHelpPorts,
     "Lista as portas seriais presentes (descrição, fabricante, ids USB), sem abrir nenhuma."},
    {S::ZirNeedsPort, "zir %1: falta a porta: use -P PORT ou a variável de ambiente ZIR_PORT."},
    {S::ZirNeedsChip,
     "zir %1: falta o chip: use -p CHIP (s8252, s8253, s53, s52, s51 ou atmega8)."},
    {S::ZirUnknownChip,
     "zir %1: chip desconhecido \"%2\": use s8252, s8253, s53, s52, s51 ou atmega8."},
    {S::ZirUnknownMemory, "zir %1: memória desconhecida \"%2\": use flash ou eeprom."},
    {S::ZirNoEeprom, "zir %1: o %2 não tem eeprom."},
    {S::ZirUnknownMode, "zir %1: modo desconhecido \"%2\": use normal, diferencial ou rapida."},
    {S::ZirNoDiferencial,
     "zir %1: o modo diferencial só existe para o AT89S8252 e o AT89S53, não para o %2."},
    {S::ZirNoFuses, "zir %1: o %2 não tem fuse bits; só o AT89S8253 e o ATmega8 têm."},
    {S::ZirUnknownOption, "zir %1: opção desconhecida \"%2\". Veja zir --help."},
    {S::ZirOptionNeedsValue, "zir %1: a opção %2 precisa de um valor."},
    {S::ZirOptionNotHere, "zir %1: a opção %2 não se aplica a este comando."},
    {S::ZirChipAnswered, "Respondeu: %1 (assinatura %2)."},
    {S::ZirChipUnknown, "Respondeu um chip de assinatura %1, que não é nenhum dos conhecidos."},
    {S::ZirChipMismatch, "zir test: o chip que respondeu não é o %1 dado com -p."},
    {S::ZirNoSignature,
     "O %1 não tem instrução de assinatura: não há como saber que chip respondeu."},
    {S::ZirInterrupted, "zir: interrompido; as linhas foram liberadas."},
    {S::ZirQuestionRefused, "zir: respondido \"Não\"; repita com --force para confirmar."},
    {S::ZirNoPortsPresent, "Nenhuma porta serial presente."},
    {S::ZirProgress, "%1 %2% (%3 de %4 bytes) %5"},
    {S::ZirNoSuchFile,
     "zir %1: o arquivo \"%2\" não existe."},
    {S::ZirVerifyFailed,
     "A verificação falhou no endereço 0x%1: gravado %2, lido %3."},
    {S::ZirDifferencesHeading,
     "endereço  arquivo  chip"},
    {S::ZirNoLockRead,
     "zir lock: o %1 não tem leitura de lock bits; só o ATmega8 tem."},
    {S::ZirBadLockLevel,
     "zir lock: nível inválido \"%1\": use 1, 2 ou 3."},
    {S::ZirBadByte,
     "zir %1: byte inválido \"%2\": use um valor hexadecimal de 00 a FF, como 0xFC."},
    {S::ZirResetDisableRefused,
     "zir fuse: o byte alto %1 programa o RSTDISBL: o pino RESET vira um pino de E/S e "
     "o chip não pode mais ser gravado por este cabo, só por um gravador paralelo. Se é "
     "isso mesmo que você quer, repita com --force."},
    {S::ZirLockByte,
     "Lock: 0x%1"},
    {S::ZirFuseLow,
     "Fuse baixo: 0x%1"},
    {S::ZirFuseHigh,
     "Fuse alto: 0x%1"},
    {S::ZirFuseByte,
     "Fuse: 0x%1"},
    {S::ZirProgrammedBits,
     " (programados: %1)"},
    {S::ZirBitsNotTaken,
     "Gravado 0x%1, o chip ficou com 0x%2."},
    {S::SerialFileError, "Arquivo de números de série %1: %2"},
    {S::SerialFileNotRegular, "Arquivo de números de série %1: não é um arquivo comum"},
    {S::SerialFileNotNumber, "Arquivo de números de série %1: não contém um número"},
    {S::SerialSpecForm, "--serial %1: use MEM:ENDEREÇO:INÍCIO[:BYTES]"},
    {S::SerialSpecMemory, "--serial %1: a memória é flash ou eeprom, não \"%2\""},
    {S::SerialSpecAddress, "--serial %1: endereço inválido \"%2\""},
    {S::SerialSpecStart, "--serial %1: número inicial inválido \"%2\""},
    {S::SerialSpecBytes, "--serial %1: BYTES vai de 1 a 8"},
    {S::SerialOutsideMemory, "O número de série em %1..%2 fica fora da memória de %3 bytes"},
    {S::SerialTooLarge, "O número de série %1 não cabe em %2 bytes"},
    {S::SerialOverFileData, "O número de série cairia sobre dados do arquivo (endereço %1, o arquivo vai até %2); use --serial-overwrite"},
    {S::LogFileError, "Registro de produção %1: %2"},
    {S::LogNotRegular, "Registro de produção %1: não é um arquivo comum"},
    {S::ProductionTableHeader, "porta\tchip\tresultado\tbytes\ttempo\tsérie"},
    {S::ProductionNeedsValue, "zir: a opção %1 precisa de um valor"},
    {S::ProductionBadRepeat, "zir: --repeat %1: o número de rodadas é um inteiro a partir de 1"},
    {S::ProductionBadProgress, "zir: --progress %1: o único formato é json"},
    {S::ProductionSerialFileAlone, "zir: --serial-file e --serial-overwrite pedem --serial MEM:ENDEREÇO:INÍCIO[:BYTES]"},
    {S::ProductionWatchOnePort, "zir: --watch vigia um arquivo para uma porta só"},
    {S::ProductionWatchAndRepeat, "zir: use --watch ou --repeat, não os dois"},
    {S::ProductionProgressLine, "%1 %2% (%3 de %4)"},
    {S::ProductionWatching, "Aguardando uma nova versão de %1 (Ctrl-C para sair)"},
    {S::ProductionNextChip, "Coloque o próximo chip, pressione RESET e Enter (q para sair)"},
    {S::ProductionCounts, "Chips bons: %1, com falha: %2"},
    // The file layer, hardened
    {S::HexDataBeyondBuffer,
     "Line %1 of .HEX file puts data at address %2: this program handles only addresses "
     "below %3"},
    {S::FileLargerThan, "It holds more than %1 bytes."},
    {S::ExtHex, ".hex"},
    // The auxiliary windows: port dialog, hex editor, help, wiring picture, splash, About.
    {S::PortDialogCaption, "Selecionar porta serial"},
    {S::PortEmpty, "Escolha ou digite a porta serial conectada no gravador"},
    {S::PortChangeWaits, "Aguarde o fim da operação em andamento para trocar de porta."},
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
