<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de" sourcelanguage="en">
<context>
    <name>Banner</name>
    <message>
        <source>Generator control panel</source>
        <translation>Bedienfeld des Generators</translation>
    </message>
</context>
<context>
    <name>EngineText</name>
    <message>
        <source>Frequency</source>
        <translation>Frequenz</translation>
    </message>
    <message>
        <source>Power</source>
        <translation>Leistung</translation>
    </message>
    <message>
        <source>PWM period</source>
        <translation>PWM-Periode</translation>
    </message>
    <message>
        <source>PWM ratio</source>
        <translation>PWM-Tastverhältnis</translation>
    </message>
    <message>
        <source>Fast sweeping</source>
        <translation>Schnelles Wobbeln</translation>
    </message>
    <message>
        <source>Sweeping</source>
        <translation>Wobbeln</translation>
    </message>
    <message>
        <source>Tracking range</source>
        <translation>Nachführbereich</translation>
    </message>
    <message>
        <source>Phase</source>
        <translation>Phase</translation>
    </message>
    <message>
        <source>Curent</source>
        <translation>Strom</translation>
    </message>
    <message>
        <source>Tracking</source>
        <translation>Nachführung</translation>
    </message>
    <message>
        <source>Poti</source>
        <translation>Potentiometer</translation>
    </message>
    <message>
        <source>AC current</source>
        <translation>Wechselstrom</translation>
    </message>
    <message>
        <source>waiting.......</source>
        <translation>warte.......</translation>
    </message>
    <message>
        <source>Unknown</source>
        <translation>Unbekannt</translation>
    </message>
    <message>
        <source>Status - unknown</source>
        <translation>Status - unbekannt</translation>
    </message>
    <message>
        <source>Status - OFF</source>
        <translation>Status - AUS</translation>
    </message>
    <message>
        <source>Status - ON</source>
        <translation>Status - EIN</translation>
    </message>
    <message>
        <source>Status - Blocking</source>
        <translation>Status - Blockiert</translation>
    </message>
    <message>
        <source>Status - Overvoltage</source>
        <translation>Status - Überspannung</translation>
    </message>
    <message>
        <source>Status - Overcurrent</source>
        <translation>Status - Überstrom</translation>
    </message>
    <message>
        <source>Current</source>
        <translation>Strom</translation>
    </message>
    <message>
        <source>No answer</source>
        <translation>Keine Antwort</translation>
    </message>
    <message>
        <source>No answer for %1 s</source>
        <translation>Keine Antwort für %1 s</translation>
    </message>
    <message>
        <source>%1 above %2</source>
        <translation>%1 über %2</translation>
    </message>
    <message>
        <source>%1 below %2</source>
        <translation>%1 unter %2</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>No answer for more than (s)</source>
        <translation>Keine Antwort länger als (s)</translation>
    </message>
    <message>
        <source>Limit %1: %2</source>
        <translation>Grenzwert %1: %2</translation>
    </message>
    <message>
        <source>on</source>
        <translation>ein</translation>
    </message>
    <message>
        <source>off</source>
        <translation>aus</translation>
    </message>
    <message>
        <source>Not read from the board yet</source>
        <translation>Noch nicht von der Platine gelesen</translation>
    </message>
    <message>
        <source>Browse…</source>
        <translation>Durchsuchen…</translation>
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
        <translation>%1, Zeile %2: Die letzte Zeile ist abgeschnitten und wird ausgelassen.</translation>
    </message>
    <message>
        <source>index %1, %2</source>
        <translation>Index %1, %2</translation>
    </message>
    <message>
        <source>Nothing was measured.</source>
        <translation>Es wurde nichts gemessen.</translation>
    </message>
    <message>
        <source>Current peak: %1
Phase crossing (%2): %3</source>
        <translation>Strommaximum: %1
Phasendurchgang (%2): %3</translation>
    </message>
    <message>
        <source>none</source>
        <translation>keiner</translation>
    </message>
    <message>
        <source>Nothing is suggested: the scan did not cover its whole range.</source>
        <translation>Kein Vorschlag: Der Suchlauf hat seinen Bereich nicht ganz abgedeckt.</translation>
    </message>
    <message>
        <source>Suggested: %1, from the %2</source>
        <translation>Vorschlag: %1, ermittelt aus: %2</translation>
    </message>
    <message>
        <source>phase crossing</source>
        <translation>Phasendurchgang</translation>
    </message>
    <message>
        <source>current peak</source>
        <translation>Strommaximum</translation>
    </message>
</context>
<context>
    <name>ScanText</name>
    <message>
        <source>Resonance scan running</source>
        <translation>Resonanzsuche läuft</translation>
    </message>
    <message>
        <source>Resonance scan finished</source>
        <translation>Resonanzsuche beendet</translation>
    </message>
    <message>
        <source>Resonance scan cancelled</source>
        <translation>Resonanzsuche abgebrochen</translation>
    </message>
    <message>
        <source>Resonance scan aborted: it was closed before its end</source>
        <translation>Resonanzsuche vorzeitig beendet: Sie wurde vor ihrem Ende geschlossen</translation>
    </message>
    <message>
        <source>Resonance scan aborted: the board reported %1</source>
        <translation>Resonanzsuche vorzeitig beendet: Die Platine meldete %1</translation>
    </message>
    <message>
        <source>Resonance scan aborted: the board reported status code &apos;%1&apos;</source>
        <translation>Resonanzsuche vorzeitig beendet: Die Platine meldete den Statuscode &apos;%1&apos;</translation>
    </message>
    <message>
        <source>Resonance scan aborted: no measurement or status reply for two loops in a row</source>
        <translation>Resonanzsuche vorzeitig beendet: Zwei Zyklen in Folge keine Antwort auf Messung oder Status</translation>
    </message>
    <message>
        <source>Resonance scan aborted: read failed: %1</source>
        <translation>Resonanzsuche vorzeitig beendet: Lesen fehlgeschlagen: %1</translation>
    </message>
    <message>
        <source>Resonance scan aborted: write failed: %1</source>
        <translation>Resonanzsuche vorzeitig beendet: Schreiben fehlgeschlagen: %1</translation>
    </message>
    <message>
        <source>Resonance scan aborted: the port was closed</source>
        <translation>Resonanzsuche vorzeitig beendet: Der Anschluss wurde geschlossen</translation>
    </message>
    <message>
        <source>Resonance scan aborted: the output was stopped by the operator</source>
        <translation>Resonanzsuche vorzeitig beendet: Der Ausgang wurde vom Bediener gestoppt</translation>
    </message>
    <message>
        <source>Resonance scan aborted: the output was stopped by the %1</source>
        <translation>Resonanzsuche vorzeitig beendet: Der Ausgang wurde gestoppt (durch %1)</translation>
    </message>
    <message>
        <source>frequency %1, power %2, tracking range %3</source>
        <translation>Frequenz %1, Leistung %2, Nachführbereich %3</translation>
    </message>
    <message>
        <source>Restored %1, output on.</source>
        <translation>Wiederhergestellt: %1, Ausgang ein.</translation>
    </message>
    <message>
        <source>Restored %1, output off.</source>
        <translation>Wiederhergestellt: %1, Ausgang aus.</translation>
    </message>
    <message>
        <source>Restored %1, output left as the board reports it.</source>
        <translation>Wiederhergestellt: %1, Ausgang so belassen, wie die Platine ihn meldet.</translation>
    </message>
    <message>
        <source>Restored %1, output stopped.</source>
        <translation>Wiederhergestellt: %1, Ausgang gestoppt.</translation>
    </message>
    <message>
        <source>The output may still be ON</source>
        <translation>Der Ausgang ist womöglich noch EIN</translation>
    </message>
    <message>
        <source>The output may still be ON at up to %1 power, tracking range 0, frequency %2</source>
        <translation>Der Ausgang ist womöglich noch EIN, mit bis zu %1 Leistung, Nachführbereich 0, Frequenz %2</translation>
    </message>
    <message>
        <source>The output may still be ON at up to %1 power, tracking range 0</source>
        <translation>Der Ausgang ist womöglich noch EIN, mit bis zu %1 Leistung, Nachführbereich 0</translation>
    </message>
    <message>
        <source>%1; press Stop on the board if it is within reach.</source>
        <translation>%1; ist die Platine in Reichweite, dort Stopp drücken.</translation>
    </message>
    <message>
        <source>%1: press Stop, or stop it on the board.</source>
        <translation>%1: „Stoppen“ drücken oder ihn an der Platine stoppen.</translation>
    </message>
    <message>
        <source>Not restored yet: %1 go back once the port is open again and the board&apos;s settings have been read, and the output is stopped.</source>
        <translation>Noch nicht wiederhergestellt: %1 werden zurückgesetzt, sobald der Anschluss wieder offen ist und die Einstellungen der Platine gelesen sind, und der Ausgang wird gestoppt.</translation>
    </message>
    <message>
        <source>Not restored yet: %1 go back once the port is open again and the board&apos;s settings have been read.</source>
        <translation>Noch nicht wiederhergestellt: %1 werden zurückgesetzt, sobald der Anschluss wieder offen ist und die Einstellungen der Platine gelesen sind.</translation>
    </message>
    <message>
        <source>Not restored: %1 did not reach the board.</source>
        <translation>Nicht wiederhergestellt: %1 haben die Platine nicht erreicht.</translation>
    </message>
    <message>
        <source>The current peak lies at the top end of the range (index %1, %2): the resonance may lie above it.</source>
        <translation>Das Strommaximum liegt am oberen Ende des Bereichs (Index %1, %2): Die Resonanz liegt womöglich darüber.</translation>
    </message>
    <message>
        <source>The current peak lies at the bottom end of the range (index %1, %2): the resonance may lie below it.</source>
        <translation>Das Strommaximum liegt am unteren Ende des Bereichs (Index %1, %2): Die Resonanz liegt womöglich darunter.</translation>
    </message>
    <message>
        <source>The phase crossing lies at the top end of the range (index %1, %2): the resonance may lie above it.</source>
        <translation>Der Phasendurchgang liegt am oberen Ende des Bereichs (Index %1, %2): Die Resonanz liegt womöglich darüber.</translation>
    </message>
    <message>
        <source>The phase crossing lies at the bottom end of the range (index %1, %2): the resonance may lie below it.</source>
        <translation>Der Phasendurchgang liegt am unteren Ende des Bereichs (Index %1, %2): Die Resonanz liegt womöglich darunter.</translation>
    </message>
</context>
<context>
    <name>openframe::ui::AlarmDisplay</name>
    <message>
        <source>%1 since %2</source>
        <translation>%1 seit %2</translation>
    </message>
    <message>
        <source>: the alarm stopped the output</source>
        <translation>: Der Alarm hat den Ausgang gestoppt</translation>
    </message>
    <message>
        <source>Alarm cleared: %1</source>
        <translation>Alarm beendet: %1</translation>
    </message>
</context>
<context>
    <name>openframe::ui::ConnectionStatus</name>
    <message>
        <source>Connecting to %1...</source>
        <translation>Verbindung zu %1 wird aufgebaut...</translation>
    </message>
    <message>
        <source>Reconnected to %1, %2</source>
        <translation>Wieder verbunden mit %1, %2</translation>
    </message>
    <message>
        <source>%1: reading the board&apos;s settings again</source>
        <translation>%1: Die Einstellungen der Platine werden neu gelesen</translation>
    </message>
    <message>
        <source>Connect failed: %1</source>
        <translation>Verbinden fehlgeschlagen: %1</translation>
    </message>
    <message>
        <source>Port closed after a failure: press Connect to resume.</source>
        <translation>Anschluss nach einem Fehler geschlossen: Zum Fortfahren „Verbinden“ drücken.</translation>
    </message>
    <message>
        <source>Disconnected from %1: press Connect to resume.</source>
        <translation>Verbindung zu %1 getrennt: Zum Fortfahren „Verbinden“ drücken.</translation>
    </message>
    <message>
        <source>waiting for %1</source>
        <translation>Warten auf %1</translation>
    </message>
    <message>
        <source>Board not answering since %1</source>
        <translation>Keine Antwort der Platine seit %1</translation>
    </message>
    <message>
        <source>Connected to %1, %2</source>
        <translation>Verbunden mit %1, %2</translation>
    </message>
    <message>
        <source>Connected to %1: %2</source>
        <translation>Verbunden mit %1: %2</translation>
    </message>
</context>
<context>
    <name>openframe::ui::ControlPanel</name>
    <message>
        <source>Connected to %1. Close it and connect to %2 instead?</source>
        <translation>Verbunden mit %1. Diese Verbindung schließen und stattdessen mit %2 verbinden?</translation>
    </message>
    <message>
        <source>Could not write to COM port.</source>
        <translation>Schreiben auf den COM-Anschluss fehlgeschlagen.</translation>
    </message>
    <message>
        <source>Port</source>
        <translation>Anschluss</translation>
    </message>
    <message>
        <source>min</source>
        <translation>min</translation>
    </message>
    <message>
        <source>max</source>
        <translation>max</translation>
    </message>
    <message>
        <source>Version</source>
        <translation>Version</translation>
    </message>
    <message>
        <source>Status</source>
        <translation>Status</translation>
    </message>
    <message>
        <source>COM port busy</source>
        <translation>Port belegt</translation>
    </message>
    <message>
        <source>Start</source>
        <translation>Starten</translation>
    </message>
    <message>
        <source>Open frame generator</source>
        <translation>Open-Frame-Generator</translation>
    </message>
    <message>
        <source>A serial port (COM3, ttyUSB0, /dev/serial/by-id/...), or a board behind a network serial server: socket://HOST:PORT, rfc2217://HOST:PORT</source>
        <translation>Ein serieller Anschluss (COM3, ttyUSB0, /dev/serial/by-id/...) oder eine Platine hinter einem seriellen Netzwerkserver: socket://HOST:PORT, rfc2217://HOST:PORT</translation>
    </message>
    <message>
        <source>&amp;Connect</source>
        <translation>&amp;Verbinden</translation>
    </message>
    <message>
        <source>St&amp;op</source>
        <translation>St&amp;oppen</translation>
    </message>
    <message>
        <source>&amp;Write</source>
        <translation>&amp;Schreiben</translation>
    </message>
    <message>
        <source>&amp;Read</source>
        <translation>&amp;Lesen</translation>
    </message>
    <message>
        <source>E&amp;xit</source>
        <translation>&amp;Beenden</translation>
    </message>
    <message>
        <source>%1 to %2</source>
        <translation>%1 bis %2</translation>
    </message>
    <message>
        <source>0 to %1, as the board counts</source>
        <translation>0 bis %1, wie die Platine zählt</translation>
    </message>
    <message>
        <source>The board&apos;s status</source>
        <translation>Der Zustand der Platine</translation>
    </message>
    <message>
        <source>Opens the port and reads the board</source>
        <translation>Öffnet den Port und liest die Platine</translation>
    </message>
    <message>
        <source>Starts the board&apos;s output</source>
        <translation>Startet den Ausgang der Platine</translation>
    </message>
    <message>
        <source>Stops the board&apos;s output; F12 does from any window</source>
        <translation>Stoppt den Ausgang der Platine; F12 tut es aus jedem Fenster</translation>
    </message>
    <message>
        <source>Writes the settings into the board&apos;s flash</source>
        <translation>Schreibt die Einstellungen in den Flash der Platine</translation>
    </message>
    <message>
        <source>Reads every setting from the board again</source>
        <translation>Liest alle Einstellungen erneut von der Platine</translation>
    </message>
    <message>
        <source>Closes the panel</source>
        <translation>Schließt das Bedienfeld</translation>
    </message>
</context>
<context>
    <name>openframe::ui::LimitsDialog</name>
    <message>
        <source>Limits</source>
        <translation>Grenzwerte</translation>
    </message>
    <message>
        <source>Limit</source>
        <translation>Grenzwert</translation>
    </message>
    <message>
        <source>Value</source>
        <translation>Wert</translation>
    </message>
    <message>
        <source>After loops</source>
        <translation>Nach Zyklen</translation>
    </message>
    <message>
        <source>Stop the output</source>
        <translation>Ausgang stoppen</translation>
    </message>
    <message>
        <source>Stop the output sends Stop (@04stop) when the limit trips; nothing else is ever sent because of an alarm.</source>
        <translation>„Ausgang stoppen“ sendet Stop (@04stop), sobald der Grenzwert auslöst; sonst wird wegen eines Alarms nie etwas gesendet.</translation>
    </message>
</context>
<context>
    <name>openframe::ui::MainWindow</name>
    <message>
        <source>Not connected: choose a port and press Connect.</source>
        <translation>Nicht verbunden: Anschluss wählen und „Verbinden“ drücken.</translation>
    </message>
    <message>
        <source>The output was ON when the line to %1 was lost, and it cannot be stopped from here now. Exit anyway?</source>
        <translation>Der Ausgang war EIN, als die Verbindung zu %1 verloren ging, und kann von hier aus nicht mehr gestoppt werden. Trotzdem beenden?</translation>
    </message>
    <message>
        <source>Exit</source>
        <translation>Beenden</translation>
    </message>
    <message>
        <source>The output is on. Stop it before closing?</source>
        <translation>Der Ausgang ist eingeschaltet. Vor dem Schließen stoppen?</translation>
    </message>
    <message>
        <source>Stop and exit</source>
        <translation>Stoppen und beenden</translation>
    </message>
    <message>
        <source>Leave it on and exit</source>
        <translation>Eingeschaltet lassen und beenden</translation>
    </message>
    <message>
        <source>Open recording</source>
        <translation>Aufzeichnung öffnen</translation>
    </message>
    <message>
        <source>Recordings (*.csv);;All files (*)</source>
        <translation>Aufzeichnungen (*.csv);;Alle Dateien (*)</translation>
    </message>
    <message>
        <source>&amp;File</source>
        <translation>&amp;Datei</translation>
    </message>
    <message>
        <source>&amp;Record session...</source>
        <translation>Sitzung &amp;aufzeichnen...</translation>
    </message>
    <message>
        <source>&amp;Open recording…</source>
        <translation>Aufzeichnung &amp;öffnen…</translation>
    </message>
    <message>
        <source>S&amp;top recording</source>
        <translation>Aufzeichnung s&amp;toppen</translation>
    </message>
    <message>
        <source>&amp;Save settings...</source>
        <translation>Einstellungen &amp;speichern...</translation>
    </message>
    <message>
        <source>&amp;Load settings...</source>
        <translation>Einstellungen &amp;laden...</translation>
    </message>
    <message>
        <source>&amp;Publish…</source>
        <translation>&amp;Veröffentlichen…</translation>
    </message>
    <message>
        <source>Re&amp;mote control…</source>
        <translation>&amp;Fernsteuerung…</translation>
    </message>
    <message>
        <source>E&amp;xit</source>
        <translation>&amp;Beenden</translation>
    </message>
    <message>
        <source>&amp;View</source>
        <translation>&amp;Ansicht</translation>
    </message>
    <message>
        <source>&amp;Trends</source>
        <translation>&amp;Verläufe</translation>
    </message>
    <message>
        <source>&amp;Limits…</source>
        <translation>&amp;Grenzwerte…</translation>
    </message>
    <message>
        <source>&amp;Board</source>
        <translation>&amp;Platine</translation>
    </message>
    <message>
        <source>&amp;Connect</source>
        <translation>&amp;Verbinden</translation>
    </message>
    <message>
        <source>&amp;Disconnect</source>
        <translation>&amp;Trennen</translation>
    </message>
    <message>
        <source>&amp;Read</source>
        <translation>&amp;Lesen</translation>
    </message>
    <message>
        <source>&amp;Write</source>
        <translation>Sc&amp;hreiben</translation>
    </message>
    <message>
        <source>&amp;Start</source>
        <translation>&amp;Starten</translation>
    </message>
    <message>
        <source>St&amp;op</source>
        <translation>St&amp;oppen</translation>
    </message>
    <message>
        <source>&amp;Find resonance…</source>
        <translation>&amp;Resonanz suchen…</translation>
    </message>
    <message>
        <source>Reconnect &amp;automatically</source>
        <translation>&amp;Automatisch neu verbinden</translation>
    </message>
    <message>
        <source>&amp;Help</source>
        <translation>&amp;Hilfe</translation>
    </message>
    <message>
        <source>Save &amp;wire trace…</source>
        <translation>&amp;Leitungsprotokoll speichern…</translation>
    </message>
    <message>
        <source>&amp;About</source>
        <translation>Ü&amp;ber</translation>
    </message>
    <message>
        <source>About %1</source>
        <translation>Über %1</translation>
    </message>
    <message>
        <source>&lt;p&gt;&lt;b&gt;%1&lt;/b&gt; %2&lt;/p&gt;&lt;p&gt;Control panel for the open frame generator board on a serial port.&lt;/p&gt;&lt;p&gt;Licence: GNU General Public License, version 3 or later.&lt;/p&gt;&lt;p&gt;Built with Qt %3, running on Qt %4.&lt;/p&gt;</source>
        <translation>&lt;p&gt;&lt;b&gt;%1&lt;/b&gt; %2&lt;/p&gt;&lt;p&gt;Bedienfeld für die Open-Frame-Generatorplatine an einem seriellen Anschluss.&lt;/p&gt;&lt;p&gt;Lizenz: GNU General Public License, Version 3 oder neuer.&lt;/p&gt;&lt;p&gt;Erstellt mit Qt %3, läuft unter Qt %4.&lt;/p&gt;</translation>
    </message>
    <message>
        <source>Save wire trace</source>
        <translation>Leitungsprotokoll speichern</translation>
    </message>
    <message>
        <source>Text files (*.txt);;All files (*)</source>
        <translation>Textdateien (*.txt);;Alle Dateien (*)</translation>
    </message>
    <message>
        <source>Wire trace of the last %1 minutes saved to %2</source>
        <translation>Leitungsprotokoll der letzten %1 Minuten in %2 gespeichert</translation>
    </message>
    <message>
        <source>Recorded %1 rows to %2</source>
        <translation>%L1 Zeilen in %2 aufgezeichnet</translation>
    </message>
    <message>
        <source>Recording %1: %2 rows</source>
        <translation>Aufzeichnung %1: %L2 Zeilen</translation>
    </message>
    <message>
        <source>Recording stopped: %1</source>
        <translation>Aufzeichnung beendet: %1</translation>
    </message>
    <message>
        <source>Recording stopped</source>
        <translation>Aufzeichnung beendet</translation>
    </message>
    <message>
        <source>Record session</source>
        <translation>Sitzung aufzeichnen</translation>
    </message>
    <message>
        <source>CSV files (*.csv);;All files (*)</source>
        <translation>CSV-Dateien (*.csv);;Alle Dateien (*)</translation>
    </message>
    <message>
        <source>Save settings</source>
        <translation>Einstellungen speichern</translation>
    </message>
    <message>
        <source>Settings (*.json);;All files (*)</source>
        <translation>Einstellungen (*.json);;Alle Dateien (*)</translation>
    </message>
    <message>
        <source>Settings saved to %1</source>
        <translation>Einstellungen in %1 gespeichert</translation>
    </message>
    <message>
        <source>Load settings</source>
        <translation>Einstellungen laden</translation>
    </message>
    <message>
        <source>These will change; the settings go to the board at the next write:

%1</source>
        <translation>Folgendes ändert sich; die Einstellungen gehen beim nächsten Schreibzyklus an die Platine:

%1</translation>
    </message>
    <message>
        <source>The preset was saved from a board reporting %1; this board reports %2.</source>
        <translation>Die Voreinstellung wurde von einer Platine mit %1 gespeichert; diese Platine meldet %2.</translation>
    </message>
    <message>
        <source>Load it all the same?</source>
        <translation>Trotzdem laden?</translation>
    </message>
    <message>
        <source>Nothing changed from %1</source>
        <translation>Keine Änderung durch %1</translation>
    </message>
    <message>
        <source>%1 settings and %2 limits loaded from %3</source>
        <translation>%1 Einstellungen und %2 Grenzwerte aus %3 geladen</translation>
    </message>
    <message>
        <source>Find resonance</source>
        <translation>Resonanz suchen</translation>
    </message>
    <message>
        <source>The board&apos;s settings have not been read on this connection yet, so they could not be put back after the scan. Wait for them, or press Read, and try again.</source>
        <translation>Die Einstellungen der Platine wurden auf dieser Verbindung noch nicht gelesen und könnten nach dem Suchlauf nicht wiederhergestellt werden. Darauf warten oder „Lesen“ drücken und es erneut versuchen.</translation>
    </message>
    <message>
        <source>Resonance scan running: index %1 to %2, step %3, power cap %4 %</source>
        <translation>Resonanzsuche läuft: Index %1 bis %2, Schrittweite %3, Leistungsgrenze %4 %</translation>
    </message>
    <message>
        <source>Open frame control panel</source>
        <translation>Open-Frame-Bedienfeld</translation>
    </message>
</context>
<context>
    <name>openframe::ui::PublishDialog</name>
    <message>
        <source>Publish</source>
        <translation>Veröffentlichen</translation>
    </message>
    <message>
        <source>Readings, state and events go to an MQTT broker; nothing is received from it. Leave the address empty to stop.</source>
        <translation>Messwerte, Zustand und Ereignisse gehen an einen MQTT-Broker; von ihm wird nichts empfangen. Zum Beenden die Adresse leer lassen.</translation>
    </message>
    <message>
        <source>Broker &amp;address:</source>
        <translation>&amp;Adresse des Brokers:</translation>
    </message>
    <message>
        <source>&amp;CA certificate (mqtts):</source>
        <translation>&amp;CA-Zertifikat (mqtts):</translation>
    </message>
    <message>
        <source>CA certificate</source>
        <translation>CA-Zertifikat</translation>
    </message>
    <message>
        <source>C&amp;redentials file:</source>
        <translation>Datei mit &amp;Zugangsdaten:</translation>
    </message>
    <message>
        <source>Credentials file</source>
        <translation>Datei mit Zugangsdaten</translation>
    </message>
    <message>
        <source>The credentials file holds the user name and the password on two lines and only its owner may read it; without it OPENFRAME_MQTT_USER and OPENFRAME_MQTT_PASSWORD are used.</source>
        <translation>Die Datei mit Zugangsdaten enthält Benutzername und Passwort in zwei Zeilen und darf nur für ihren Eigentümer lesbar sein; ohne sie gelten OPENFRAME_MQTT_USER und OPENFRAME_MQTT_PASSWORD.</translation>
    </message>
    <message>
        <source>A user name or password does not go in the address. Choose a credentials file below, or set OPENFRAME_MQTT_USER and OPENFRAME_MQTT_PASSWORD before starting the panel.</source>
        <translation>Benutzername und Passwort gehören nicht in die Adresse. Unten eine Datei mit Zugangsdaten wählen oder vor dem Start des Bedienfelds OPENFRAME_MQTT_USER und OPENFRAME_MQTT_PASSWORD setzen.</translation>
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
        <translation>MQTT %1: Broker nicht erreichbar</translation>
    </message>
    <message numerus="yes">
        <source>, %n reading(s) dropped</source>
        <translation>
            <numerusform>, %n Messwert verworfen</numerusform>
            <numerusform>, %n Messwerte verworfen</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>openframe::ui::RecordingLoad</name>
    <message>
        <source>Opening %1…</source>
        <translation>Öffne %1…</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Open recording</source>
        <translation>Aufzeichnung öffnen</translation>
    </message>
</context>
<context>
    <name>openframe::ui::RemoteControl</name>
    <message>
        <source>SCPI on %1</source>
        <translation>SCPI auf %1</translation>
    </message>
    <message>
        <source>Remote: 1 client</source>
        <translation>Fernsteuerung: 1 Client</translation>
    </message>
    <message>
        <source>Remote: %1 clients</source>
        <translation>Fernsteuerung: %1 Clients</translation>
    </message>
    <message>
        <source>Remote control</source>
        <translation>Fernsteuerung</translation>
    </message>
    <message>
        <source>&amp;Serve SCPI to test stations</source>
        <translation>SCPI für Prüfplätze &amp;bereitstellen</translation>
    </message>
    <message>
        <source>&amp;Address:</source>
        <translation>&amp;Adresse:</translation>
    </message>
    <message>
        <source>Listening on %1: anyone who can reach this port can drive the board; list the allowed clients to limit who can.</source>
        <translation>Empfang auf %1: Wer diesen Port erreicht, kann die Platine steuern; die zugelassenen Clients angeben, um das zu begrenzen.</translation>
    </message>
    <message>
        <source>Listening on %1: clients from %2 can drive the board.</source>
        <translation>Empfang auf %1: Clients aus %2 können die Platine steuern.</translation>
    </message>
    <message>
        <source>%1 is no address range: give ranges as 192.168.1.0/24 or 10.0.0.7, separated by commas.</source>
        <translation>%1 ist kein Adressbereich: Bereiche wie 192.168.1.0/24 oder 10.0.0.7 angeben, durch Kommas getrennt.</translation>
    </message>
    <message>
        <source>Remote, open to the network: 1 client</source>
        <translation>Fernsteuerung, offen im Netz: 1 Client</translation>
    </message>
    <message>
        <source>Remote, open to the network: %1 clients</source>
        <translation>Fernsteuerung, offen im Netz: %1 Clients</translation>
    </message>
    <message>
        <source>When the panel last ran, it served SCPI to test stations on %1, an address other computers can reach. Serve there again now?</source>
        <translation>Beim letzten Lauf hat das Panel SCPI für Prüfplätze auf %1 bereitgestellt, einer Adresse, die andere Rechner erreichen. Jetzt wieder dort bereitstellen?</translation>
    </message>
    <message>
        <source>every client that can reach the address</source>
        <translation>jeder Client, der die Adresse erreicht</translation>
    </message>
    <message>
        <source>Address ranges such as 192.168.1.0/24 or 10.0.0.7, separated by commas or spaces; empty lets in every client that can reach the address.</source>
        <translation>Adressbereiche wie 192.168.1.0/24 oder 10.0.0.7, durch Kommas oder Leerzeichen getrennt; leer lässt jeden Client zu, der die Adresse erreicht.</translation>
    </message>
    <message>
        <source>Allowed &amp;clients:</source>
        <translation>&amp;Zugelassene Clients:</translation>
    </message>
</context>
<context>
    <name>openframe::ui::ReplayWindow</name>
    <message>
        <source>Compare with…</source>
        <translation>Vergleichen mit…</translation>
    </message>
    <message>
        <source>Show</source>
        <translation>Anzeigen</translation>
    </message>
    <message>
        <source>Show the part from</source>
        <translation>Den Abschnitt anzeigen ab</translation>
    </message>
    <message>
        <source>Compare with recording</source>
        <translation>Mit Aufzeichnung vergleichen</translation>
    </message>
    <message>
        <source>Recordings (*.csv);;All files (*)</source>
        <translation>Aufzeichnungen (*.csv);;Alle Dateien (*)</translation>
    </message>
    <message>
        <source>%1 compared with %2 (dashed)</source>
        <translation>%1 verglichen mit %2 (gestrichelt)</translation>
    </message>
    <message>
        <source>%1 to %2</source>
        <translation>%1 bis %2</translation>
    </message>
    <message>
        <source>Shows the last %1 of %2 (%3).</source>
        <translation>Zeigt die letzten %1 von %2 (%3).</translation>
    </message>
    <message>
        <source>Shows %1 of %2 (%3).</source>
        <translation>Zeigt %1 von %2 (%3).</translation>
    </message>
    <message>
        <source>%1 is drawn dashed; both runs are lined up at their first Start, or at their first row when there was none.</source>
        <translation>%1 ist gestrichelt gezeichnet; beide Läufe sind an ihrem ersten Start ausgerichtet, oder an ihrer ersten Zeile, wenn es keinen gab.</translation>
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
        <translation>Strom</translation>
    </message>
    <message>
        <source>Phase</source>
        <translation>Phase</translation>
    </message>
    <message>
        <source>Phase centre (%1)</source>
        <translation>Phasenmitte (%1)</translation>
    </message>
    <message>
        <source>Suggested</source>
        <translation>Vorschlag</translation>
    </message>
</context>
<context>
    <name>openframe::ui::ScanDialog</name>
    <message>
        <source>Find resonance</source>
        <translation>Resonanz suchen</translation>
    </message>
    <message>
        <source>&lt;b&gt;The board will be driven.&lt;/b&gt; The tracking range is set to 0, the power to the cap and the output is started if it is off; then the frequency steps through the range. Afterwards power, frequency, tracking range and the output are put back as they were. Nothing is written to the board&apos;s flash.</source>
        <translation>&lt;b&gt;Die Platine wird angesteuert.&lt;/b&gt; Der Nachführbereich wird auf 0 gesetzt, die Leistung auf die Grenze, und der Ausgang wird gestartet, falls er aus ist; dann durchläuft die Frequenz den Bereich schrittweise. Danach werden Leistung, Frequenz, Nachführbereich und Ausgang wiederhergestellt. In den Flash-Speicher der Platine wird nichts geschrieben.</translation>
    </message>
    <message>
        <source>From index:</source>
        <translation>Ab Index:</translation>
    </message>
    <message>
        <source>To index:</source>
        <translation>Bis Index:</translation>
    </message>
    <message>
        <source>Step:</source>
        <translation>Schrittweite:</translation>
    </message>
    <message>
        <source>Power cap:</source>
        <translation>Leistungsgrenze:</translation>
    </message>
    <message>
        <source>Start scan</source>
        <translation>Suchlauf starten</translation>
    </message>
    <message>
        <source>%1 indices, about %2 s</source>
        <translation>%1 Indizes, etwa %2 s</translation>
    </message>
</context>
<context>
    <name>openframe::ui::ScanWindow</name>
    <message>
        <source>Find resonance</source>
        <translation>Resonanz suchen</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Apply</source>
        <translation>Übernehmen</translation>
    </message>
    <message>
        <source>Move the frequency slider to the suggested index</source>
        <translation>Den Frequenzregler auf den vorgeschlagenen Index stellen</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Schließen</translation>
    </message>
    <message>
        <source>The line to the board is lost; the frequency was not set.</source>
        <translation>Die Verbindung zur Platine ist verloren; die Frequenz wurde nicht gesetzt.</translation>
    </message>
    <message>
        <source>Frequency set to %1; it goes to the board at the next write.</source>
        <translation>Frequenz auf %1 gesetzt; sie geht beim nächsten Schreibzyklus an die Platine.</translation>
    </message>
    <message>
        <source>Preparing the board; about %1 s left</source>
        <translation>Platine wird vorbereitet; noch etwa %1 s</translation>
    </message>
    <message>
        <source>Index %1 of %2; about %3 s left</source>
        <translation>Index %1 von %2; noch etwa %3 s</translation>
    </message>
    <message>
        <source>Putting the board back...</source>
        <translation>Platine wird wiederhergestellt...</translation>
    </message>
    <message>
        <source>Scan further up</source>
        <translation>Weiter nach oben suchen</translation>
    </message>
    <message>
        <source>Scan further down</source>
        <translation>Weiter nach unten suchen</translation>
    </message>
</context>
<context>
    <name>openframe::ui::TrendChart</name>
    <message>
        <source>Start</source>
        <translation>Start</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>Stopp</translation>
    </message>
    <message>
        <source>Write</source>
        <translation>Schreiben</translation>
    </message>
    <message>
        <source>Set</source>
        <translation>Setzen</translation>
    </message>
    <message>
        <source>Read error</source>
        <translation>Lesefehler</translation>
    </message>
    <message>
        <source>Alarm</source>
        <translation>Alarm</translation>
    </message>
    <message>
        <source>Reconnect</source>
        <translation>Wiederverbindung</translation>
    </message>
    <message>
        <source>Phase, current, AC current</source>
        <translation>Phase, Strom, Wechselstrom</translation>
    </message>
    <message>
        <source>Poti, tracking</source>
        <translation>Potentiometer, Nachführung</translation>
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
        <translation>Alles</translation>
    </message>
    <message>
        <source>Follow</source>
        <translation>Folgen</translation>
    </message>
    <message>
        <source>Pause</source>
        <translation>Anhalten</translation>
    </message>
    <message>
        <source>Trends</source>
        <translation>Verläufe</translation>
    </message>
    <message>
        <source>Export PNG…</source>
        <translation>Als PNG exportieren…</translation>
    </message>
    <message>
        <source>Time window</source>
        <translation>Zeitfenster</translation>
    </message>
    <message>
        <source>Resume</source>
        <translation>Fortsetzen</translation>
    </message>
    <message>
        <source>Could not write %1: %2</source>
        <translation>%1 konnte nicht geschrieben werden: %2</translation>
    </message>
    <message>
        <source>Could not write %1</source>
        <translation>%1 konnte nicht geschrieben werden</translation>
    </message>
    <message>
        <source>Export PNG</source>
        <translation>Als PNG exportieren</translation>
    </message>
    <message>
        <source>PNG images (*.png)</source>
        <translation>PNG-Bilder (*.png)</translation>
    </message>
</context>
</TS>
