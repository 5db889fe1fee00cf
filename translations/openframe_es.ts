<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="es" sourcelanguage="en">
<context>
    <name>Banner</name>
    <message>
        <source>Generator control panel</source>
        <translation>Panel de control del generador</translation>
    </message>
</context>
<context>
    <name>EngineText</name>
    <message>
        <source>Frequency</source>
        <translation>Frecuencia</translation>
    </message>
    <message>
        <source>Power</source>
        <translation>Potencia</translation>
    </message>
    <message>
        <source>PWM period</source>
        <translation>Periodo PWM</translation>
    </message>
    <message>
        <source>PWM ratio</source>
        <translation>Ciclo de trabajo PWM</translation>
    </message>
    <message>
        <source>Fast sweeping</source>
        <translation>Barrido rápido</translation>
    </message>
    <message>
        <source>Sweeping</source>
        <translation>Barrido</translation>
    </message>
    <message>
        <source>Tracking range</source>
        <translation>Rango de seguimiento</translation>
    </message>
    <message>
        <source>Phase</source>
        <translation>Fase</translation>
    </message>
    <message>
        <source>Curent</source>
        <translation>Corriente</translation>
    </message>
    <message>
        <source>Tracking</source>
        <translation>Seguimiento</translation>
    </message>
    <message>
        <source>Poti</source>
        <translation>Potenciómetro</translation>
    </message>
    <message>
        <source>AC current</source>
        <translation>Corriente CA</translation>
    </message>
    <message>
        <source>waiting.......</source>
        <translation>esperando.......</translation>
    </message>
    <message>
        <source>Unknown</source>
        <translation>Desconocida</translation>
    </message>
    <message>
        <source>Status - unknown</source>
        <translation>Estado - desconocido</translation>
    </message>
    <message>
        <source>Status - OFF</source>
        <translation>Estado - APAGADO</translation>
    </message>
    <message>
        <source>Status - ON</source>
        <translation>Estado - ENCENDIDO</translation>
    </message>
    <message>
        <source>Status - Blocking</source>
        <translation>Estado - Bloqueo</translation>
    </message>
    <message>
        <source>Status - Overvoltage</source>
        <translation>Estado - Sobretensión</translation>
    </message>
    <message>
        <source>Status - Overcurrent</source>
        <translation>Estado - Sobrecorriente</translation>
    </message>
    <message>
        <source>Current</source>
        <translation>Corriente</translation>
    </message>
    <message>
        <source>No answer</source>
        <translation>Sin respuesta</translation>
    </message>
    <message>
        <source>No answer for %1 s</source>
        <translation>Sin respuesta durante %1 s</translation>
    </message>
    <message>
        <source>%1 above %2</source>
        <translation>%1 por encima de %2</translation>
    </message>
    <message>
        <source>%1 below %2</source>
        <translation>%1 por debajo de %2</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>No answer for more than (s)</source>
        <translation>Sin respuesta durante más de (s)</translation>
    </message>
    <message>
        <source>Limit %1: %2</source>
        <translation>Límite %1: %2</translation>
    </message>
    <message>
        <source>on</source>
        <translation>activado</translation>
    </message>
    <message>
        <source>off</source>
        <translation>desactivado</translation>
    </message>
    <message>
        <source>Not read from the board yet</source>
        <translation>Aún no leído de la placa</translation>
    </message>
    <message>
        <source>Browse…</source>
        <translation>Examinar…</translation>
    </message>
    <message>
        <source>%1 h</source>
        <translation>%1 h</translation>
    </message>
    <message>
        <source>%1 min</source>
        <translation>%1 min</translation>
    </message>
    <message>
        <source>%1, line %2: the last row was cut off and is left out.</source>
        <translation>%1, línea %2: la última fila está cortada y se omite.</translation>
    </message>
    <message>
        <source>index %1, %2</source>
        <translation>índice %1, %2</translation>
    </message>
    <message>
        <source>Nothing was measured.</source>
        <translation>No se midió nada.</translation>
    </message>
    <message>
        <source>Current peak: %1
Phase crossing (%2): %3</source>
        <translation>Pico de corriente: %1
Cruce de fase (%2): %3</translation>
    </message>
    <message>
        <source>none</source>
        <translation>ninguno</translation>
    </message>
    <message>
        <source>Nothing is suggested: the scan did not cover its whole range.</source>
        <translation>No hay sugerencia: el barrido no cubrió todo su rango.</translation>
    </message>
    <message>
        <source>Suggested: %1, from the %2</source>
        <translation>Sugerencia: %1, según %2</translation>
    </message>
    <message>
        <source>phase crossing</source>
        <translation>el cruce de fase</translation>
    </message>
    <message>
        <source>current peak</source>
        <translation>el pico de corriente</translation>
    </message>
</context>
<context>
    <name>ScanText</name>
    <message>
        <source>Resonance scan running</source>
        <translation>Búsqueda de resonancia en curso</translation>
    </message>
    <message>
        <source>Resonance scan finished</source>
        <translation>Búsqueda de resonancia terminada</translation>
    </message>
    <message>
        <source>Resonance scan cancelled</source>
        <translation>Búsqueda de resonancia cancelada</translation>
    </message>
    <message>
        <source>Resonance scan aborted: it was closed before its end</source>
        <translation>Búsqueda de resonancia interrumpida: se cerró antes de terminar</translation>
    </message>
    <message>
        <source>Resonance scan aborted: the board reported %1</source>
        <translation>Búsqueda de resonancia interrumpida: la placa indicó %1</translation>
    </message>
    <message>
        <source>Resonance scan aborted: the board reported status code &apos;%1&apos;</source>
        <translation>Búsqueda de resonancia interrumpida: la placa indicó el código de estado &apos;%1&apos;</translation>
    </message>
    <message>
        <source>Resonance scan aborted: no measurement or status reply for two loops in a row</source>
        <translation>Búsqueda de resonancia interrumpida: ninguna respuesta de medida ni de estado durante dos ciclos seguidos</translation>
    </message>
    <message>
        <source>Resonance scan aborted: read failed: %1</source>
        <translation>Búsqueda de resonancia interrumpida: error de lectura: %1</translation>
    </message>
    <message>
        <source>Resonance scan aborted: write failed: %1</source>
        <translation>Búsqueda de resonancia interrumpida: error de escritura: %1</translation>
    </message>
    <message>
        <source>Resonance scan aborted: the port was closed</source>
        <translation>Búsqueda de resonancia interrumpida: se cerró el puerto</translation>
    </message>
    <message>
        <source>Resonance scan aborted: the output was stopped by the operator</source>
        <translation>Búsqueda de resonancia interrumpida: el operador detuvo la salida</translation>
    </message>
    <message>
        <source>Resonance scan aborted: the output was stopped by the %1</source>
        <translation>Búsqueda de resonancia interrumpida: la salida fue detenida (por %1)</translation>
    </message>
    <message>
        <source>frequency %1, power %2, tracking range %3</source>
        <translation>frecuencia %1, potencia %2, rango de seguimiento %3</translation>
    </message>
    <message>
        <source>Restored %1, output on.</source>
        <translation>Restablecido: %1, salida encendida.</translation>
    </message>
    <message>
        <source>Restored %1, output off.</source>
        <translation>Restablecido: %1, salida apagada.</translation>
    </message>
    <message>
        <source>Restored %1, output left as the board reports it.</source>
        <translation>Restablecido: %1, salida tal como la indica la placa.</translation>
    </message>
    <message>
        <source>Restored %1, output stopped.</source>
        <translation>Restablecido: %1, salida detenida.</translation>
    </message>
    <message>
        <source>The output may still be ON</source>
        <translation>La salida puede seguir ENCENDIDA</translation>
    </message>
    <message>
        <source>The output may still be ON at up to %1 power, tracking range 0, frequency %2</source>
        <translation>La salida puede seguir ENCENDIDA con hasta %1 de potencia, rango de seguimiento 0, frecuencia %2</translation>
    </message>
    <message>
        <source>The output may still be ON at up to %1 power, tracking range 0</source>
        <translation>La salida puede seguir ENCENDIDA con hasta %1 de potencia, rango de seguimiento 0</translation>
    </message>
    <message>
        <source>%1; press Stop on the board if it is within reach.</source>
        <translation>%1; pulse Stop en la placa si está a su alcance.</translation>
    </message>
    <message>
        <source>%1: press Stop, or stop it on the board.</source>
        <translation>%1: pulse Detener o deténgala en la placa.</translation>
    </message>
    <message>
        <source>Not restored yet: %1 go back once the port is open again and the board&apos;s settings have been read, and the output is stopped.</source>
        <translation>Aún no restablecido: %1 se restablecen cuando el puerto vuelva a abrirse y se hayan leído los ajustes de la placa, y la salida se detiene.</translation>
    </message>
    <message>
        <source>Not restored yet: %1 go back once the port is open again and the board&apos;s settings have been read.</source>
        <translation>Aún no restablecido: %1 se restablecen cuando el puerto vuelva a abrirse y se hayan leído los ajustes de la placa.</translation>
    </message>
    <message>
        <source>Not restored: %1 did not reach the board.</source>
        <translation>No restablecido: %1 no llegaron a la placa.</translation>
    </message>
    <message>
        <source>The current peak lies at the top end of the range (index %1, %2): the resonance may lie above it.</source>
        <translation>El pico de corriente está en el extremo superior del rango (índice %1, %2): la resonancia puede estar por encima.</translation>
    </message>
    <message>
        <source>The current peak lies at the bottom end of the range (index %1, %2): the resonance may lie below it.</source>
        <translation>El pico de corriente está en el extremo inferior del rango (índice %1, %2): la resonancia puede estar por debajo.</translation>
    </message>
    <message>
        <source>The phase crossing lies at the top end of the range (index %1, %2): the resonance may lie above it.</source>
        <translation>El cruce de fase está en el extremo superior del rango (índice %1, %2): la resonancia puede estar por encima.</translation>
    </message>
    <message>
        <source>The phase crossing lies at the bottom end of the range (index %1, %2): the resonance may lie below it.</source>
        <translation>El cruce de fase está en el extremo inferior del rango (índice %1, %2): la resonancia puede estar por debajo.</translation>
    </message>
</context>
<context>
    <name>openframe::ui::AlarmDisplay</name>
    <message>
        <source>%1 since %2</source>
        <translation>%1 desde las %2</translation>
    </message>
    <message>
        <source>: the alarm stopped the output</source>
        <translation>: la alarma detuvo la salida</translation>
    </message>
    <message>
        <source>Alarm cleared: %1</source>
        <translation>Alarma despejada: %1</translation>
    </message>
</context>
<context>
    <name>openframe::ui::ConnectionStatus</name>
    <message>
        <source>Connecting to %1...</source>
        <translation>Conectando con %1...</translation>
    </message>
    <message>
        <source>Reconnected to %1, %2</source>
        <translation>Reconectado a %1, %2</translation>
    </message>
    <message>
        <source>%1: reading the board&apos;s settings again</source>
        <translation>%1: leyendo de nuevo los ajustes de la placa</translation>
    </message>
    <message>
        <source>Connect failed: %1</source>
        <translation>Error al conectar: %1</translation>
    </message>
    <message>
        <source>Port closed after a failure: press Connect to resume.</source>
        <translation>Puerto cerrado tras un fallo: pulse Conectar para continuar.</translation>
    </message>
    <message>
        <source>Disconnected from %1: press Connect to resume.</source>
        <translation>Desconectado de %1: pulse Conectar para continuar.</translation>
    </message>
    <message>
        <source>waiting for %1</source>
        <translation>esperando a %1</translation>
    </message>
    <message>
        <source>Board not answering since %1</source>
        <translation>La placa no responde desde las %1</translation>
    </message>
    <message>
        <source>Connected to %1, %2</source>
        <translation>Conectado a %1, %2</translation>
    </message>
    <message>
        <source>Connected to %1: %2</source>
        <translation>Conectado a %1: %2</translation>
    </message>
</context>
<context>
    <name>openframe::ui::ControlPanel</name>
    <message>
        <source>Connected to %1. Close it and connect to %2 instead?</source>
        <translation>Conectado a %1. ¿Cerrar esta conexión y conectar a %2?</translation>
    </message>
    <message>
        <source>Could not write to COM port.</source>
        <translation>No se pudo escribir en el puerto COM.</translation>
    </message>
    <message>
        <source>Port</source>
        <translation>Puerto</translation>
    </message>
    <message>
        <source>min</source>
        <translation>mín</translation>
    </message>
    <message>
        <source>max</source>
        <translation>máx</translation>
    </message>
    <message>
        <source>Version</source>
        <translation>Versión</translation>
    </message>
    <message>
        <source>Status</source>
        <translation>Estado</translation>
    </message>
    <message>
        <source>COM port busy</source>
        <translation>COM ocupado</translation>
    </message>
    <message>
        <source>Start</source>
        <translation>Iniciar</translation>
    </message>
    <message>
        <source>Open frame generator</source>
        <translation>Generador Open Frame</translation>
    </message>
    <message>
        <source>A serial port (COM3, ttyUSB0, /dev/serial/by-id/...), or a board behind a network serial server: socket://HOST:PORT, rfc2217://HOST:PORT</source>
        <translation>Un puerto serie (COM3, ttyUSB0, /dev/serial/by-id/...) o una placa detrás de un servidor serie en red: socket://HOST:PUERTO, rfc2217://HOST:PUERTO</translation>
    </message>
    <message>
        <source>&amp;Connect</source>
        <translation>&amp;Conectar</translation>
    </message>
    <message>
        <source>St&amp;op</source>
        <translation>De&amp;tener</translation>
    </message>
    <message>
        <source>&amp;Write</source>
        <translation>&amp;Escribir</translation>
    </message>
    <message>
        <source>&amp;Read</source>
        <translation>&amp;Leer</translation>
    </message>
    <message>
        <source>E&amp;xit</source>
        <translation>&amp;Salir</translation>
    </message>
    <message>
        <source>%1 to %2</source>
        <translation>%1 a %2</translation>
    </message>
    <message>
        <source>0 to %1, as the board counts</source>
        <translation>0 a %1, según cuenta la placa</translation>
    </message>
    <message>
        <source>The board&apos;s status</source>
        <translation>El estado de la placa</translation>
    </message>
    <message>
        <source>Opens the port and reads the board</source>
        <translation>Abre el puerto y lee la placa</translation>
    </message>
    <message>
        <source>Starts the board&apos;s output</source>
        <translation>Inicia la salida de la placa</translation>
    </message>
    <message>
        <source>Stops the board&apos;s output; F12 does from any window</source>
        <translation>Detiene la salida de la placa; F12 lo hace desde cualquier ventana</translation>
    </message>
    <message>
        <source>Writes the settings into the board&apos;s flash</source>
        <translation>Escribe los ajustes en la flash de la placa</translation>
    </message>
    <message>
        <source>Reads every setting from the board again</source>
        <translation>Vuelve a leer todos los ajustes de la placa</translation>
    </message>
    <message>
        <source>Closes the panel</source>
        <translation>Cierra el panel</translation>
    </message>
</context>
<context>
    <name>openframe::ui::LimitsDialog</name>
    <message>
        <source>Limits</source>
        <translation>Límites</translation>
    </message>
    <message>
        <source>Limit</source>
        <translation>Límite</translation>
    </message>
    <message>
        <source>Value</source>
        <translation>Valor</translation>
    </message>
    <message>
        <source>After loops</source>
        <translation>Tras ciclos</translation>
    </message>
    <message>
        <source>Stop the output</source>
        <translation>Detener la salida</translation>
    </message>
    <message>
        <source>Stop the output sends Stop (@04stop) when the limit trips; nothing else is ever sent because of an alarm.</source>
        <translation>«Detener la salida» envía Stop (@04stop) cuando salta el límite; una alarma nunca envía nada más.</translation>
    </message>
</context>
<context>
    <name>openframe::ui::MainWindow</name>
    <message>
        <source>Not connected: choose a port and press Connect.</source>
        <translation>Sin conexión: elija un puerto y pulse Conectar.</translation>
    </message>
    <message>
        <source>The output was ON when the line to %1 was lost, and it cannot be stopped from here now. Exit anyway?</source>
        <translation>La salida estaba ENCENDIDA cuando se perdió la línea con %1 y ahora no se puede detener desde aquí. ¿Salir de todos modos?</translation>
    </message>
    <message>
        <source>Exit</source>
        <translation>Salir</translation>
    </message>
    <message>
        <source>The output is on. Stop it before closing?</source>
        <translation>La salida está encendida. ¿Detenerla antes de cerrar?</translation>
    </message>
    <message>
        <source>Stop and exit</source>
        <translation>Detener y salir</translation>
    </message>
    <message>
        <source>Leave it on and exit</source>
        <translation>Dejarla encendida y salir</translation>
    </message>
    <message>
        <source>Open recording</source>
        <translation>Abrir grabación</translation>
    </message>
    <message>
        <source>Recordings (*.csv);;All files (*)</source>
        <translation>Grabaciones (*.csv);;Todos los archivos (*)</translation>
    </message>
    <message>
        <source>&amp;File</source>
        <translation>&amp;Archivo</translation>
    </message>
    <message>
        <source>&amp;Record session...</source>
        <translation>&amp;Grabar sesión...</translation>
    </message>
    <message>
        <source>&amp;Open recording…</source>
        <translation>&amp;Abrir grabación…</translation>
    </message>
    <message>
        <source>S&amp;top recording</source>
        <translation>&amp;Detener grabación</translation>
    </message>
    <message>
        <source>&amp;Save settings...</source>
        <translation>G&amp;uardar ajustes...</translation>
    </message>
    <message>
        <source>&amp;Load settings...</source>
        <translation>&amp;Cargar ajustes...</translation>
    </message>
    <message>
        <source>&amp;Publish…</source>
        <translation>&amp;Publicar…</translation>
    </message>
    <message>
        <source>Re&amp;mote control…</source>
        <translation>Control &amp;remoto…</translation>
    </message>
    <message>
        <source>E&amp;xit</source>
        <translation>&amp;Salir</translation>
    </message>
    <message>
        <source>&amp;View</source>
        <translation>&amp;Ver</translation>
    </message>
    <message>
        <source>&amp;Trends</source>
        <translation>&amp;Tendencias</translation>
    </message>
    <message>
        <source>&amp;Limits…</source>
        <translation>&amp;Límites…</translation>
    </message>
    <message>
        <source>&amp;Board</source>
        <translation>&amp;Placa</translation>
    </message>
    <message>
        <source>&amp;Connect</source>
        <translation>&amp;Conectar</translation>
    </message>
    <message>
        <source>&amp;Disconnect</source>
        <translation>&amp;Desconectar</translation>
    </message>
    <message>
        <source>&amp;Read</source>
        <translation>&amp;Leer</translation>
    </message>
    <message>
        <source>&amp;Write</source>
        <translation>&amp;Escribir</translation>
    </message>
    <message>
        <source>&amp;Start</source>
        <translation>&amp;Iniciar</translation>
    </message>
    <message>
        <source>St&amp;op</source>
        <translation>De&amp;tener</translation>
    </message>
    <message>
        <source>&amp;Find resonance…</source>
        <translation>Buscar &amp;resonancia…</translation>
    </message>
    <message>
        <source>Reconnect &amp;automatically</source>
        <translation>Reconectar &amp;automáticamente</translation>
    </message>
    <message>
        <source>&amp;Help</source>
        <translation>Ay&amp;uda</translation>
    </message>
    <message>
        <source>Save &amp;wire trace…</source>
        <translation>Guardar &amp;traza de la línea…</translation>
    </message>
    <message>
        <source>&amp;About</source>
        <translation>&amp;Acerca de</translation>
    </message>
    <message>
        <source>About %1</source>
        <translation>Acerca de %1</translation>
    </message>
    <message>
        <source>&lt;p&gt;&lt;b&gt;%1&lt;/b&gt; %2&lt;/p&gt;&lt;p&gt;Control panel for the open frame generator board on a serial port.&lt;/p&gt;&lt;p&gt;Licence: GNU General Public License, version 3 or later.&lt;/p&gt;&lt;p&gt;Built with Qt %3, running on Qt %4.&lt;/p&gt;</source>
        <translation>&lt;p&gt;&lt;b&gt;%1&lt;/b&gt; %2&lt;/p&gt;&lt;p&gt;Panel de control para la placa generadora Open Frame conectada a un puerto serie.&lt;/p&gt;&lt;p&gt;Licencia: GNU General Public License, versión 3 o posterior.&lt;/p&gt;&lt;p&gt;Compilado con Qt %3, ejecutándose con Qt %4.&lt;/p&gt;</translation>
    </message>
    <message>
        <source>Save wire trace</source>
        <translation>Guardar traza de la línea</translation>
    </message>
    <message>
        <source>Text files (*.txt);;All files (*)</source>
        <translation>Archivos de texto (*.txt);;Todos los archivos (*)</translation>
    </message>
    <message>
        <source>Wire trace of the last %1 minutes saved to %2</source>
        <translation>Traza de la línea de los últimos %1 minutos guardada en %2</translation>
    </message>
    <message>
        <source>Recorded %1 rows to %2</source>
        <translation>%L1 filas grabadas en %2</translation>
    </message>
    <message>
        <source>Recording %1: %2 rows</source>
        <translation>Grabando %1: %L2 filas</translation>
    </message>
    <message>
        <source>Recording stopped: %1</source>
        <translation>Grabación detenida: %1</translation>
    </message>
    <message>
        <source>Recording stopped</source>
        <translation>Grabación detenida</translation>
    </message>
    <message>
        <source>Record session</source>
        <translation>Grabar sesión</translation>
    </message>
    <message>
        <source>CSV files (*.csv);;All files (*)</source>
        <translation>Archivos CSV (*.csv);;Todos los archivos (*)</translation>
    </message>
    <message>
        <source>Save settings</source>
        <translation>Guardar ajustes</translation>
    </message>
    <message>
        <source>Settings (*.json);;All files (*)</source>
        <translation>Ajustes (*.json);;Todos los archivos (*)</translation>
    </message>
    <message>
        <source>Settings saved to %1</source>
        <translation>Ajustes guardados en %1</translation>
    </message>
    <message>
        <source>Load settings</source>
        <translation>Cargar ajustes</translation>
    </message>
    <message>
        <source>These will change; the settings go to the board at the next write:

%1</source>
        <translation>Esto cambiará; los ajustes se envían a la placa en la próxima escritura:

%1</translation>
    </message>
    <message>
        <source>The preset was saved from a board reporting %1; this board reports %2.</source>
        <translation>El preajuste se guardó desde una placa que indicaba %1; esta placa indica %2.</translation>
    </message>
    <message>
        <source>Load it all the same?</source>
        <translation>¿Cargarlo de todos modos?</translation>
    </message>
    <message>
        <source>Nothing changed from %1</source>
        <translation>Nada cambió con %1</translation>
    </message>
    <message>
        <source>%1 settings and %2 limits loaded from %3</source>
        <translation>%1 ajustes y %2 límites cargados desde %3</translation>
    </message>
    <message>
        <source>Find resonance</source>
        <translation>Buscar resonancia</translation>
    </message>
    <message>
        <source>The board&apos;s settings have not been read on this connection yet, so they could not be put back after the scan. Wait for them, or press Read, and try again.</source>
        <translation>Los ajustes de la placa aún no se han leído en esta conexión, así que no podrían restablecerse tras el barrido. Espere a que se lean o pulse Leer, y vuelva a intentarlo.</translation>
    </message>
    <message>
        <source>Resonance scan running: index %1 to %2, step %3, power cap %4 %</source>
        <translation>Búsqueda de resonancia en curso: índice %1 a %2, paso %3, potencia máxima %4 %</translation>
    </message>
    <message>
        <source>Open frame control panel</source>
        <translation>Panel de control Open Frame</translation>
    </message>
</context>
<context>
    <name>openframe::ui::PublishDialog</name>
    <message>
        <source>Publish</source>
        <translation>Publicar</translation>
    </message>
    <message>
        <source>Readings, state and events go to an MQTT broker; nothing is received from it. Leave the address empty to stop.</source>
        <translation>Las lecturas, el estado y los eventos se envían a un broker MQTT; no se recibe nada de él. Deje la dirección vacía para detenerlo.</translation>
    </message>
    <message>
        <source>Broker &amp;address:</source>
        <translation>Dirección del &amp;broker:</translation>
    </message>
    <message>
        <source>&amp;CA certificate (mqtts):</source>
        <translation>Certificado de la &amp;CA (mqtts):</translation>
    </message>
    <message>
        <source>CA certificate</source>
        <translation>Certificado de la CA</translation>
    </message>
    <message>
        <source>C&amp;redentials file:</source>
        <translation>Archivo de cre&amp;denciales:</translation>
    </message>
    <message>
        <source>Credentials file</source>
        <translation>Archivo de credenciales</translation>
    </message>
    <message>
        <source>The credentials file holds the user name and the password on two lines and only its owner may read it; without it OPENFRAME_MQTT_USER and OPENFRAME_MQTT_PASSWORD are used.</source>
        <translation>El archivo de credenciales contiene el nombre de usuario y la contraseña en dos líneas y solo su propietario puede leerlo; sin él se usan OPENFRAME_MQTT_USER y OPENFRAME_MQTT_PASSWORD.</translation>
    </message>
    <message>
        <source>A user name or password does not go in the address. Choose a credentials file below, or set OPENFRAME_MQTT_USER and OPENFRAME_MQTT_PASSWORD before starting the panel.</source>
        <translation>El nombre de usuario y la contraseña no van en la dirección. Elija abajo un archivo de credenciales o defina OPENFRAME_MQTT_USER y OPENFRAME_MQTT_PASSWORD antes de iniciar el panel.</translation>
    </message>
</context>
<context>
    <name>openframe::ui::PublishStatus</name>
    <message>
        <source>MQTT %1</source>
        <translation>MQTT %1</translation>
    </message>
    <message>
        <source>MQTT %1: broker away</source>
        <translation>MQTT %1: broker no disponible</translation>
    </message>
    <message numerus="yes">
        <source>, %n reading(s) dropped</source>
        <translation>
            <numerusform>, %n lectura descartada</numerusform>
            <numerusform>, %n lecturas descartadas</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>openframe::ui::RecordingLoad</name>
    <message>
        <source>Opening %1…</source>
        <translation>Abriendo %1…</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancelar</translation>
    </message>
    <message>
        <source>Open recording</source>
        <translation>Abrir grabación</translation>
    </message>
</context>
<context>
    <name>openframe::ui::RemoteControl</name>
    <message>
        <source>SCPI on %1</source>
        <translation>SCPI en %1</translation>
    </message>
    <message>
        <source>Remote: 1 client</source>
        <translation>Remoto: 1 cliente</translation>
    </message>
    <message>
        <source>Remote: %1 clients</source>
        <translation>Remoto: %1 clientes</translation>
    </message>
    <message>
        <source>Remote control</source>
        <translation>Control remoto</translation>
    </message>
    <message>
        <source>&amp;Serve SCPI to test stations</source>
        <translation>&amp;Servir SCPI a los puestos de prueba</translation>
    </message>
    <message>
        <source>&amp;Address:</source>
        <translation>&amp;Dirección:</translation>
    </message>
    <message>
        <source>Listening on %1: anyone who can reach this port can drive the board; list the allowed clients to limit who can.</source>
        <translation>Escuchando en %1: quien alcance este puerto puede manejar la placa; indique los clientes permitidos para limitarlo.</translation>
    </message>
    <message>
        <source>Listening on %1: clients from %2 can drive the board.</source>
        <translation>Escuchando en %1: los clientes de %2 pueden manejar la placa.</translation>
    </message>
    <message>
        <source>%1 is no address range: give ranges as 192.168.1.0/24 or 10.0.0.7, separated by commas.</source>
        <translation>%1 no es un rango de direcciones: indique rangos como 192.168.1.0/24 o 10.0.0.7, separados por comas.</translation>
    </message>
    <message>
        <source>Remote, open to the network: 1 client</source>
        <translation>Remoto, abierto a la red: 1 cliente</translation>
    </message>
    <message>
        <source>Remote, open to the network: %1 clients</source>
        <translation>Remoto, abierto a la red: %1 clientes</translation>
    </message>
    <message>
        <source>When the panel last ran, it served SCPI to test stations on %1, an address other computers can reach. Serve there again now?</source>
        <translation>La última vez, el panel sirvió SCPI a los puestos de prueba en %1, una dirección que otros equipos alcanzan. ¿Volver a servir ahí ahora?</translation>
    </message>
    <message>
        <source>every client that can reach the address</source>
        <translation>todo cliente que alcance la dirección</translation>
    </message>
    <message>
        <source>Address ranges such as 192.168.1.0/24 or 10.0.0.7, separated by commas or spaces; empty lets in every client that can reach the address.</source>
        <translation>Rangos de direcciones como 192.168.1.0/24 o 10.0.0.7, separados por comas o espacios; vacío admite a todo cliente que alcance la dirección.</translation>
    </message>
    <message>
        <source>Allowed &amp;clients:</source>
        <translation>&amp;Clientes permitidos:</translation>
    </message>
</context>
<context>
    <name>openframe::ui::ReplayWindow</name>
    <message>
        <source>Compare with…</source>
        <translation>Comparar con…</translation>
    </message>
    <message>
        <source>Show</source>
        <translation>Mostrar</translation>
    </message>
    <message>
        <source>Show the part from</source>
        <translation>Mostrar el tramo desde</translation>
    </message>
    <message>
        <source>Compare with recording</source>
        <translation>Comparar con una grabación</translation>
    </message>
    <message>
        <source>Recordings (*.csv);;All files (*)</source>
        <translation>Grabaciones (*.csv);;Todos los archivos (*)</translation>
    </message>
    <message>
        <source>%1 compared with %2 (dashed)</source>
        <translation>%1 comparado con %2 (discontinua)</translation>
    </message>
    <message>
        <source>%1 to %2</source>
        <translation>%1 a %2</translation>
    </message>
    <message>
        <source>Shows the last %1 of %2 (%3).</source>
        <translation>Muestra los últimos %1 de %2 (%3).</translation>
    </message>
    <message>
        <source>Shows %1 of %2 (%3).</source>
        <translation>Muestra %1 de %2 (%3).</translation>
    </message>
    <message>
        <source>%1 is drawn dashed; both runs are lined up at their first Start, or at their first row when there was none.</source>
        <translation>%1 se dibuja discontinua; ambas series se alinean en su primer inicio, o en su primera fila si no lo hubo.</translation>
    </message>
</context>
<context>
    <name>openframe::ui::ScanChart</name>
    <message>
        <source>kHz</source>
        <translation>kHz</translation>
    </message>
    <message>
        <source>Current</source>
        <translation>Corriente</translation>
    </message>
    <message>
        <source>Phase</source>
        <translation>Fase</translation>
    </message>
    <message>
        <source>Phase centre (%1)</source>
        <translation>Centro de fase (%1)</translation>
    </message>
    <message>
        <source>Suggested</source>
        <translation>Sugerencia</translation>
    </message>
</context>
<context>
    <name>openframe::ui::ScanDialog</name>
    <message>
        <source>Find resonance</source>
        <translation>Buscar resonancia</translation>
    </message>
    <message>
        <source>&lt;b&gt;The board will be driven.&lt;/b&gt; The tracking range is set to 0, the power to the cap and the output is started if it is off; then the frequency steps through the range. Afterwards power, frequency, tracking range and the output are put back as they were. Nothing is written to the board&apos;s flash.</source>
        <translation>&lt;b&gt;La placa se va a excitar.&lt;/b&gt; El rango de seguimiento se pone a 0, la potencia al máximo indicado y la salida se inicia si está apagada; después la frecuencia recorre el rango paso a paso. Al terminar, la potencia, la frecuencia, el rango de seguimiento y la salida vuelven a su estado anterior. No se escribe nada en la memoria flash de la placa.</translation>
    </message>
    <message>
        <source>From index:</source>
        <translation>Desde el índice:</translation>
    </message>
    <message>
        <source>To index:</source>
        <translation>Hasta el índice:</translation>
    </message>
    <message>
        <source>Step:</source>
        <translation>Paso:</translation>
    </message>
    <message>
        <source>Power cap:</source>
        <translation>Potencia máxima:</translation>
    </message>
    <message>
        <source>Start scan</source>
        <translation>Iniciar barrido</translation>
    </message>
    <message>
        <source>%1 indices, about %2 s</source>
        <translation>%1 índices, unos %2 s</translation>
    </message>
</context>
<context>
    <name>openframe::ui::ScanWindow</name>
    <message>
        <source>Find resonance</source>
        <translation>Buscar resonancia</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancelar</translation>
    </message>
    <message>
        <source>Apply</source>
        <translation>Aplicar</translation>
    </message>
    <message>
        <source>Move the frequency slider to the suggested index</source>
        <translation>Llevar el control deslizante de frecuencia al índice sugerido</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Cerrar</translation>
    </message>
    <message>
        <source>The line to the board is lost; the frequency was not set.</source>
        <translation>Se perdió la línea con la placa; no se ajustó la frecuencia.</translation>
    </message>
    <message>
        <source>Frequency set to %1; it goes to the board at the next write.</source>
        <translation>Frecuencia ajustada a %1; se envía a la placa en la próxima escritura.</translation>
    </message>
    <message>
        <source>Preparing the board; about %1 s left</source>
        <translation>Preparando la placa; quedan unos %1 s</translation>
    </message>
    <message>
        <source>Index %1 of %2; about %3 s left</source>
        <translation>Índice %1 de %2; quedan unos %3 s</translation>
    </message>
    <message>
        <source>Putting the board back...</source>
        <translation>Restableciendo la placa...</translation>
    </message>
    <message>
        <source>Scan further up</source>
        <translation>Seguir barriendo hacia arriba</translation>
    </message>
    <message>
        <source>Scan further down</source>
        <translation>Seguir barriendo hacia abajo</translation>
    </message>
</context>
<context>
    <name>openframe::ui::TrendChart</name>
    <message>
        <source>Start</source>
        <translation>Inicio</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>Parada</translation>
    </message>
    <message>
        <source>Write</source>
        <translation>Escritura</translation>
    </message>
    <message>
        <source>Set</source>
        <translation>Ajuste</translation>
    </message>
    <message>
        <source>Read error</source>
        <translation>Error de lectura</translation>
    </message>
    <message>
        <source>Alarm</source>
        <translation>Alarma</translation>
    </message>
    <message>
        <source>Reconnect</source>
        <translation>Reconexión</translation>
    </message>
    <message>
        <source>Phase, current, AC current</source>
        <translation>Fase, corriente, corriente CA</translation>
    </message>
    <message>
        <source>Poti, tracking</source>
        <translation>Potenciómetro, seguimiento</translation>
    </message>
</context>
<context>
    <name>openframe::ui::TrendWindow</name>
    <message>
        <source>1 min</source>
        <translation>1 min</translation>
    </message>
    <message>
        <source>10 min</source>
        <translation>10 min</translation>
    </message>
    <message>
        <source>1 h</source>
        <translation>1 h</translation>
    </message>
    <message>
        <source>All</source>
        <translation>Todo</translation>
    </message>
    <message>
        <source>Follow</source>
        <translation>Seguir</translation>
    </message>
    <message>
        <source>Pause</source>
        <translation>Pausa</translation>
    </message>
    <message>
        <source>Trends</source>
        <translation>Tendencias</translation>
    </message>
    <message>
        <source>Export PNG…</source>
        <translation>Exportar PNG…</translation>
    </message>
    <message>
        <source>Time window</source>
        <translation>Ventana de tiempo</translation>
    </message>
    <message>
        <source>Resume</source>
        <translation>Reanudar</translation>
    </message>
    <message>
        <source>Could not write %1: %2</source>
        <translation>No se pudo escribir %1: %2</translation>
    </message>
    <message>
        <source>Could not write %1</source>
        <translation>No se pudo escribir %1</translation>
    </message>
    <message>
        <source>Export PNG</source>
        <translation>Exportar PNG</translation>
    </message>
    <message>
        <source>PNG images (*.png)</source>
        <translation>Imágenes PNG (*.png)</translation>
    </message>
</context>
</TS>
