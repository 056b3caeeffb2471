<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="es_ES">
<context>
    <name>MainWindow</name>
    <message>
        <source>&amp;File</source>
        <translation>&amp;Archivo</translation>
    </message>
    <message>
        <source>&amp;Edit</source>
        <translation>&amp;Editar</translation>
    </message>
    <message>
        <source>&amp;View</source>
        <translation>&amp;Ver</translation>
    </message>
    <message>
        <source>&amp;Help</source>
        <translation>Ay&amp;uda</translation>
    </message>
    <message>
        <source>&amp;Open...</source>
        <translation>&amp;Abrir...</translation>
    </message>
    <message>
        <source>&amp;Save</source>
        <translation>&amp;Guardar</translation>
    </message>
    <message>
        <source>&amp;Save and Close</source>
        <translation>Guardar y &amp;cerrar</translation>
    </message>
    <message>
        <source>S&amp;ave As...</source>
        <translation>Guardar &amp;como...</translation>
    </message>
    <message>
        <source>Sa&amp;ve All</source>
        <translation>Guardar &amp;todo</translation>
    </message>
    <message>
        <source>&amp;Close</source>
        <translation>&amp;Cerrar</translation>
    </message>
    <message>
        <source>C&amp;lose All</source>
        <translation>Cerrar to&amp;do</translation>
    </message>
    <message>
        <source>&amp;Print...</source>
        <translation>&amp;Imprimir...</translation>
    </message>
    <message>
        <source>&amp;Copy Settings</source>
        <translation>&amp;Copiar ajustes</translation>
    </message>
    <message>
        <source>&amp;Paste Settings</source>
        <translation>&amp;Pegar ajustes</translation>
    </message>
    <message>
        <source>S&amp;ync Settings</source>
        <translation>S&amp;incronizar ajustes</translation>
    </message>
    <message>
        <source>Sync Settings To A&amp;ll</source>
        <translation>Sincronizar ajustes con &amp;todas</translation>
    </message>
    <message>
        <source>Export To API</source>
        <translation>Exportar a la API</translation>
    </message>
    <message>
        <source>&amp;Single View</source>
        <translation>Vista &amp;única</translation>
    </message>
    <message>
        <source>&amp;Dual View</source>
        <translation>Vista &amp;doble</translation>
    </message>
    <message>
        <source>&amp;6-Up View</source>
        <translation>Vista de &amp;6</translation>
    </message>
    <message>
        <source>&amp;First Image</source>
        <translation>&amp;Primera imagen</translation>
    </message>
    <message>
        <source>&amp;Previous Image</source>
        <translation>Imagen &amp;anterior</translation>
    </message>
    <message>
        <source>&amp;Next Image</source>
        <translation>Imagen &amp;siguiente</translation>
    </message>
    <message>
        <source>&amp;Last Image</source>
        <translation>Ú&amp;ltima imagen</translation>
    </message>
    <message>
        <source>Face, Blink, Smile Detection</source>
        <translation>Detección de caras, parpadeos y sonrisas</translation>
    </message>
    <message>
        <source>&amp;About</source>
        <translation>&amp;Acerca de</translation>
    </message>
    <message>
        <source>User &amp;Manual</source>
        <translation>&amp;Manual del usuario</translation>
    </message>
    <message>
        <source>Get &amp;Support</source>
        <translation>Obtener &amp;soporte</translation>
    </message>
    <message>
        <source>Help</source>
        <translation>Ayuda</translation>
    </message>
    <message>
        <source>Undo</source>
        <translation>Deshacer</translation>
    </message>
    <message>
        <source>Redo</source>
        <translation>Rehacer</translation>
    </message>
    <message>
        <source>Open In External Editor</source>
        <translation>Abrir en un editor externo</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>Guardar</translation>
    </message>
    <message>
        <source>Save All</source>
        <translation>Guardar todo</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Cerrar</translation>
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
        <source>Sync All</source>
        <translation>Sincronizar todo</translation>
    </message>
    <message>
        <source>Sync Forward</source>
        <translation>Sincronizar siguientes</translation>
    </message>
    <message>
        <source>loading...</source>
        <translation>cargando...</translation>
    </message>
    <message>
        <source>Syncing: </source>
        <translation>Sincronizando: </translation>
    </message>
    <message>
        <source>Select one or more files to open</source>
        <translation>Seleccione uno o más archivos para abrir</translation>
    </message>
    <message>
        <source>Select Source folder</source>
        <translation>Seleccione la carpeta de origen</translation>
    </message>
    <message numerus="yes">
        <source>Next Image(s)</source>
        <translation>
            <numerusform>Imagen siguiente</numerusform>
            <numerusform>Imágenes siguientes</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Previous Image(s)</source>
        <translation>
            <numerusform>Imagen anterior</numerusform>
            <numerusform>Imágenes anteriores</numerusform>
        </translation>
    </message>
</context>
</TS>
