<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US" sourcelanguage="ja">
<context>
    <name>velkar</name>
    <message>
        <source>改行を含むファイル名は保存できません: %1</source>
        <translation>A file name containing a line break cannot be saved: %1</translation>
    </message>
    <message>
        <source>データファイル名がありません</source>
        <translation>The data file has no name</translation>
    </message>
    <message>
        <source>フォルダです</source>
        <translation>Is a folder</translation>
    </message>
    <message>
        <source>改行を含む送り先は保存できません</source>
        <translation>A destination containing a line break cannot be saved</translation>
    </message>
    <message>
        <source>取り消し</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>番号ﾃｷｽﾄ &quot;%1&quot; の項目が足りません: %2 番目の項目 (ﾎﾞﾀﾝ %3 の番号) がありません。番号は 10 個必要です。</source>
        <translation>The number text &quot;%1&quot; has too few items: item %2 (the number of button %3) is missing. Ten numbers are needed.</translation>
    </message>
    <message>
        <source>番号ﾃｷｽﾄ &quot;%1&quot; の %2 番目の項目 &quot;%3&quot; (ﾎﾞﾀﾝ %4 の番号) は整数ではありません。</source>
        <translation>Item %2 &quot;%3&quot; (the number of button %4) of the number text &quot;%1&quot; is not an integer.</translation>
    </message>
    <message>
        <source>番号を保存</source>
        <translation>Save Numbers</translation>
    </message>
    <message>
        <source>番号ﾌｧｲﾙ (*.KVM)|*.KVM</source>
        <translation>Number files (*.KVM)|*.KVM</translation>
    </message>
    <message>
        <source>Invalid INI section name: &quot;%1&quot;</source>
        <translation>Invalid INI section name: &quot;%1&quot;</translation>
    </message>
    <message>
        <source>Invalid INI key name: &quot;%1&quot;</source>
        <translation>Invalid INI key name: &quot;%1&quot;</translation>
    </message>
    <message>
        <source>An INI value cannot hold a line break (key &quot;%1&quot;)</source>
        <translation>An INI value cannot hold a line break (key &quot;%1&quot;)</translation>
    </message>
    <message>
        <source>The file was shorter than its size (%1 of %2 bytes read)</source>
        <translation>The file was shorter than its size (%1 of %2 bytes read)</translation>
    </message>
    <message>
        <source>Is a directory</source>
        <translation>Is a directory</translation>
    </message>
    <message>
        <source>ﾌｧｲﾙが1つも見つかりません: %1</source>
        <translation>None of the files was found: %1</translation>
    </message>
    <message>
        <source>An INI value cannot begin or end with a blank (key &quot;%1&quot;)</source>
        <translation>An INI value cannot begin or end with a blank (key &quot;%1&quot;)</translation>
    </message>
    <message>
        <source>ゴミ箱</source>
        <translation>Trash</translation>
    </message>
    <message>
        <source>通常のﾌｧｲﾙではありません</source>
        <translation>Not a regular file</translation>
    </message>
    <message>
        <source>大きすぎます</source>
        <translation>Too large</translation>
    </message>
    <message>
        <source>中止されました</source>
        <translation>Cancelled</translation>
    </message>
    <message>
        <source>通常のファイルではありません</source>
        <translation>Not a regular file</translation>
    </message>
    <message>
        <source>ファイルが途中で切れています</source>
        <translation>The file is cut short</translation>
    </message>
    <message>
        <source>ファイルが壊れています</source>
        <translation>The file is damaged</translation>
    </message>
    <message>
        <source>EXIF が壊れています</source>
        <translation>The EXIF is damaged</translation>
    </message>
    <message>
        <source>1/%1 秒</source>
        <translation>1/%1 s</translation>
    </message>
    <message>
        <source>%1 秒</source>
        <translation>%1 s</translation>
    </message>
    <message>
        <source>35mm換算 %1 mm</source>
        <translation>%1 mm in 35 mm</translation>
    </message>
    <message>
        <source>%1 (%2)</source>
        <translation>%1 (%2)</translation>
    </message>
    <message>
        <source>発光</source>
        <translation>Fired</translation>
    </message>
    <message>
        <source>発光なし</source>
        <translation>Did not fire</translation>
    </message>
    <message>
        <source>更新 %1</source>
        <translation>Modified %1</translation>
    </message>
    <message>
        <source>撮影 %1</source>
        <translation>Taken %1</translation>
    </message>
    <message>
        <source>ファイル</source>
        <translation>File</translation>
    </message>
    <message>
        <source>撮影日時</source>
        <translation>Taken</translation>
    </message>
    <message>
        <source>読み込み中...</source>
        <translation>Reading...</translation>
    </message>
    <message>
        <source>%1 (補正 %2)</source>
        <translation>%1 (corrected %2)</translation>
    </message>
    <message>
        <source>記録なし (更新日時 %1)</source>
        <translation>Not recorded (modified %1)</translation>
    </message>
    <message>
        <source>カメラ</source>
        <translation>Camera</translation>
    </message>
    <message>
        <source>レンズ</source>
        <translation>Lens</translation>
    </message>
    <message>
        <source>露出時間</source>
        <translation>Exposure</translation>
    </message>
    <message>
        <source>F値</source>
        <translation>Aperture</translation>
    </message>
    <message>
        <source>ISO感度</source>
        <translation>ISO</translation>
    </message>
    <message>
        <source>焦点距離</source>
        <translation>Focal length</translation>
    </message>
    <message>
        <source>フラッシュ</source>
        <translation>Flash</translation>
    </message>
    <message>
        <source>画素数</source>
        <translation>Pixels</translation>
    </message>
    <message>
        <source>ファイルサイズ</source>
        <translation>File size</translation>
    </message>
    <message>
        <source>種類</source>
        <translation>Kind</translation>
    </message>
    <message>
        <source>一緒に動くファイル</source>
        <translation>Travels with</translation>
    </message>
    <message>
        <source>注意</source>
        <translation>Note</translation>
    </message>
</context>
<context>
    <name>velkar::AboutDialog</name>
    <message>
        <source>ﾊﾞｰｼﾞｮﾝ情報</source>
        <translation>About VELKAR</translation>
    </message>
    <message>
        <source>Version %1</source>
        <translation>Version %1</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>velkar::BehaviourDialog</name>
    <message>
        <source>動作設定ﾀﾞｲｱﾛｸﾞ</source>
        <translation>Behaviour Settings</translation>
    </message>
    <message>
        <source>同名ﾌｧｲﾙ処理</source>
        <translation>Files of the same name</translation>
    </message>
    <message>
        <source>ﾌｧｲﾙ名を変更して処理を行う</source>
        <translation>Rename the file and go on</translation>
    </message>
    <message>
        <source>送り先に同じ名前のﾌｧｲﾙがあるときは、名前の末尾に1文字加えて移動またはコピーします。</source>
        <translation>When the destination already holds a file of the same name, one letter is added to the end of the name before the file is moved or copied.</translation>
    </message>
    <message>
        <source>Exists.txt に追加して処理を行わない</source>
        <translation>Add to Exists.txt and leave the file</translation>
    </message>
    <message>
        <source>送り先に同じ名前のﾌｧｲﾙがあるときは、EXISTS.TXT に記録して処理しません。</source>
        <translation>When the destination already holds a file of the same name, the file is listed in EXISTS.TXT and left where it is.</translation>
    </message>
    <message>
        <source>フルサイズ</source>
        <translation>Full size</translation>
    </message>
    <message>
        <source>ハーフサイズ</source>
        <translation>Half size</translation>
    </message>
    <message>
        <source>1/4 サイズ</source>
        <translation>1/4 size</translation>
    </message>
    <message>
        <source>1/8 サイズ</source>
        <translation>1/8 size</translation>
    </message>
    <message>
        <source>JPEG 画像を読み込むときの縮小率を選びます。</source>
        <translation>Chooses how much JPEG pictures are reduced when they are loaded.</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>設定を保存して閉じます。</source>
        <translation>Saves the settings and closes.</translation>
    </message>
    <message>
        <source>ｷｬﾝｾﾙ</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>設定を変更せずに閉じます。</source>
        <translation>Closes without changing the settings.</translation>
    </message>
    <message>
        <source>ﾍﾙﾌﾟ</source>
        <translation>Help</translation>
    </message>
    <message>
        <source>この画面のﾍﾙﾌﾟを表示します。</source>
        <translation>Shows the help for this window.</translation>
    </message>
    <message>
        <source>ウィンドウに合わせる</source>
        <translation>Fit to the window</translation>
    </message>
    <message>
        <source>画像ｽｹｰﾙ</source>
        <translation>Picture scale</translation>
    </message>
    <message>
        <source>連写とみなす間隔</source>
        <translation>Burst gap</translation>
    </message>
    <message>
        <source> 秒</source>
        <translation> s</translation>
    </message>
    <message>
        <source>連写を調べない</source>
        <translation>Bursts off</translation>
    </message>
    <message>
        <source>同じカメラで撮った写真の撮影日時の差がこの秒数以内なら、続けて撮った連写としてまとめます。0 にすると連写を調べません。</source>
        <translation>Pictures of one camera whose dates taken follow each other at most this many seconds apart are taken together as a burst. 0 turns bursts off.</translation>
    </message>
</context>
<context>
    <name>velkar::BurstPanel</name>
    <message>
        <source>連写 %1/%2</source>
        <translation>Burst %1/%2</translation>
    </message>
</context>
<context>
    <name>velkar::ComparisonView</name>
    <message>
        <source>この画像は連写の中にありません</source>
        <translation>This picture is not in a burst</translation>
    </message>
    <message>
        <source>残りの %1 枚をゴミ箱へ</source>
        <translation>The other %1 to the trash</translation>
    </message>
    <message>
        <source>未指定</source>
        <translation>Unassigned</translation>
    </message>
    <message>
        <source>連写 %1/%2</source>
        <translation>Burst %1/%2</translation>
    </message>
    <message>
        <source>候補: ほかに画像がありません</source>
        <translation>Candidate: no other picture</translation>
    </message>
    <message>
        <source>基準</source>
        <translation>Reference</translation>
    </message>
    <message>
        <source>候補</source>
        <translation>Candidate</translation>
    </message>
    <message>
        <source>比べるほかの画像がありません</source>
        <translation>There is no other picture to compare</translation>
    </message>
</context>
<context>
    <name>velkar::DataFileOpening</name>
    <message numerus="yes">
        <source>%1 (%2 / %Ln ﾌｧｲﾙ)</source>
        <translation>
            <numerusform>%1 (%2 of %Ln file)</numerusform>
            <numerusform>%1 (%2 of %Ln files)</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>velkar::DestinationDialog</name>
    <message>
        <source>送り先ﾌｫﾙﾀﾞ指定</source>
        <translation>Destination Folders</translation>
    </message>
    <message>
        <source>ページを切り替えて、送り先の追加、順番変更、削除を行います。</source>
        <translation>Switch pages to add destinations, change their order or delete them.</translation>
    </message>
    <message>
        <source>送り先登録名</source>
        <translation>Destination name</translation>
    </message>
    <message>
        <source>追加する送り先の登録名を入力します。空欄のままﾌｫﾙﾀﾞを選ぶと、ﾌｫﾙﾀﾞ名が入ります。</source>
        <translation>Enter the name of the destination to add. When a folder is chosen with the name left empty, the folder&apos;s name is used.</translation>
    </message>
    <message>
        <source>送り先ﾌｫﾙﾀﾞ</source>
        <translation>Destination folder</translation>
    </message>
    <message>
        <source>選択...</source>
        <translation>Choose...</translation>
    </message>
    <message>
        <source>送り先にするﾌｫﾙﾀﾞを選びます。</source>
        <translation>Chooses the folder to send files to.</translation>
    </message>
    <message>
        <source>追加</source>
        <translation>Add</translation>
    </message>
    <message>
        <source>入力した登録名と選んだﾌｫﾙﾀﾞを送り先に追加します。</source>
        <translation>Adds the name entered and the folder chosen as a destination.</translation>
    </message>
    <message>
        <source>送り先の一覧です。選んだ送り先を上下のﾎﾞﾀﾝで移動します。</source>
        <translation>The list of destinations. The Up and Down buttons move the selected destination.</translation>
    </message>
    <message>
        <source>上</source>
        <translation>Up</translation>
    </message>
    <message>
        <source>選んだ送り先を一つ上へ移動します。</source>
        <translation>Moves the selected destination up by one.</translation>
    </message>
    <message>
        <source>下</source>
        <translation>Down</translation>
    </message>
    <message>
        <source>選んだ送り先を一つ下へ移動します。</source>
        <translation>Moves the selected destination down by one.</translation>
    </message>
    <message>
        <source>順番変更</source>
        <translation>Order</translation>
    </message>
    <message>
        <source>削除する送り先を選びます。</source>
        <translation>Choose the destination to delete.</translation>
    </message>
    <message>
        <source>選んだ送り先のﾌｫﾙﾀﾞを表示します。</source>
        <translation>Shows the folder of the selected destination.</translation>
    </message>
    <message>
        <source>削除</source>
        <translation>Delete</translation>
    </message>
    <message>
        <source>選んだ送り先を削除します。確認はありません。</source>
        <translation>Deletes the selected destination, without asking.</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>送り先の変更を確定して保存します。</source>
        <translation>Confirms and saves the changes to the destinations.</translation>
    </message>
    <message>
        <source>ｷｬﾝｾﾙ</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>送り先の変更を取り消して閉じます。</source>
        <translation>Discards the changes to the destinations and closes.</translation>
    </message>
    <message>
        <source>ﾍﾙﾌﾟ</source>
        <translation>Help</translation>
    </message>
    <message>
        <source>この画面のﾍﾙﾌﾟを表示します。</source>
        <translation>Shows the help for this window.</translation>
    </message>
    <message>
        <source>送り先にするﾌｫﾙﾀﾞです。入力、貼り付け、または[選択...]で指定します。</source>
        <translation>The destination folder. Type or paste its path, or use [Choose...].</translation>
    </message>
    <message>
        <source>ﾌｫﾙﾀﾞのﾊﾟｽを入力または貼り付け</source>
        <translation>Type or paste a folder path</translation>
    </message>
    <message>
        <source>新しいﾌｫﾙﾀﾞ</source>
        <translation>New Folder</translation>
    </message>
    <message>
        <source>入力したﾌｫﾙﾀﾞ(空欄ならﾋﾟｸﾁｬﾌｫﾙﾀﾞ)の中に、登録名のﾌｫﾙﾀﾞを作ります。ﾌｫﾙﾀﾞ名が登録名と同じなら、そのﾌｫﾙﾀﾞを作ります。</source>
        <translation>Makes a folder named after the destination inside the folder entered (the Pictures folder when the field is empty). When the folder entered already ends in the destination name, makes that folder.</translation>
    </message>
    <message>
        <source>キー</source>
        <translation>Key</translation>
    </message>
    <message>
        <source>この送り先に送るキーです。ほかの送り先のキーを選ぶと、そのキーはこちらに移ります。</source>
        <translation>The key that sends a picture to this destination. Choosing the key of another destination moves that key here.</translation>
    </message>
    <message>
        <source>送り先の一覧です。キーの欄に英字を入力すると、キーを変えられます。</source>
        <translation>The destinations. Type a letter in the Key column to change a key.</translation>
    </message>
    <message>
        <source>なし</source>
        <translation>None</translation>
    </message>
    <message>
        <source>%1 (%2)</source>
        <translation>%1 (%2)</translation>
    </message>
    <message>
        <source>新しいﾌｫﾙﾀﾞの名前にする送り先登録名を入力してください。「/」は使えません。</source>
        <translation>Enter the destination name to use for the new folder. It cannot contain &quot;/&quot;.</translation>
    </message>
    <message>
        <source>送り先ﾌｫﾙﾀﾞはﾌﾙﾊﾟｽで入力してください: %1</source>
        <translation>Enter the destination folder as a full path: %1</translation>
    </message>
    <message>
        <source>ﾌｫﾙﾀﾞ「%1」を作成できません。
%2</source>
        <translation>The folder &quot;%1&quot; cannot be made.
%2</translation>
    </message>
</context>
<context>
    <name>velkar::DestinationTableModel</name>
    <message>
        <source>この送り先に送るキーです。英字を入力して変えられます。</source>
        <translation>The key that sends a picture to this destination. Type a letter to change it.</translation>
    </message>
    <message>
        <source>キー</source>
        <translation>Key</translation>
    </message>
    <message>
        <source>送り先登録名</source>
        <translation>Destination name</translation>
    </message>
    <message>
        <source>送り先ﾌｫﾙﾀﾞ</source>
        <translation>Destination folder</translation>
    </message>
</context>
<context>
    <name>velkar::Error</name>
    <message>
        <source>Unknown error</source>
        <translation>Unknown error</translation>
    </message>
</context>
<context>
    <name>velkar::ExifTagReader</name>
    <message>
        <source>EXIF が途中で切れています</source>
        <translation>The EXIF is cut short</translation>
    </message>
    <message>
        <source>EXIF が壊れています</source>
        <translation>The EXIF is damaged</translation>
    </message>
</context>
<context>
    <name>velkar::GifDecoder</name>
    <message>
        <source>GIF data cut short</source>
        <translation>GIF data cut short</translation>
    </message>
    <message>
        <source>out of memory</source>
        <translation>out of memory</translation>
    </message>
    <message>
        <source>damaged GIF</source>
        <translation>damaged GIF</translation>
    </message>
    <message>
        <source>GIF of no size</source>
        <translation>GIF of no size</translation>
    </message>
    <message>
        <source>picture too large</source>
        <translation>picture too large</translation>
    </message>
    <message>
        <source>GIF without a picture</source>
        <translation>GIF without a picture</translation>
    </message>
    <message>
        <source>GIF without colours</source>
        <translation>GIF without colours</translation>
    </message>
</context>
<context>
    <name>velkar::HeifDecoder</name>
    <message>
        <source>out of memory</source>
        <translation>out of memory</translation>
    </message>
    <message>
        <source>picture too large</source>
        <translation>picture too large</translation>
    </message>
    <message>
        <source>no picture</source>
        <translation>no picture</translation>
    </message>
</context>
<context>
    <name>velkar::HelpViewer</name>
    <message>
        <source>VELKAR ﾍﾙﾌﾟ</source>
        <translation>VELKAR Help</translation>
    </message>
</context>
<context>
    <name>velkar::IniFile</name>
    <message>
        <source>The file cannot be read</source>
        <translation>The file cannot be read</translation>
    </message>
</context>
<context>
    <name>velkar::JobCommands</name>
    <message>
        <source>送るﾌｧｲﾙ選択</source>
        <translation>Select Files to Send</translation>
    </message>
    <message>
        <source>ﾃﾞｰﾀﾌｧｲﾙを開く</source>
        <translation>Open Data File</translation>
    </message>
    <message>
        <source>ﾃﾞｰﾀﾌｧｲﾙ (*.KVX)|*.KVX|振り分け先ﾃﾞｰﾀ (*.KVP)|*.KVP|番号ﾌｧｲﾙ (*.KVM)|*.KVM|全てのﾌｧｲﾙ (*.*)|*.*</source>
        <translation>Data files (*.KVX)|*.KVX|Destination files (*.KVP)|*.KVP|Number files (*.KVM)|*.KVM|All files (*.*)|*.*</translation>
    </message>
    <message>
        <source>ﾃﾞｰﾀﾌｧｲﾙを保存</source>
        <translation>Save Data File</translation>
    </message>
    <message>
        <source>ﾃﾞｰﾀﾌｧｲﾙ (*.KVX)|*.KVX|全てのﾌｧｲﾙ (*.*)|*.*</source>
        <translation>Data files (*.KVX)|*.KVX|All files (*.*)|*.*</translation>
    </message>
    <message>
        <source>画像ﾌｧｲﾙ</source>
        <translation>Picture files</translation>
    </message>
    <message>
        <source>フォルダを開く</source>
        <translation>Open Folder</translation>
    </message>
</context>
<context>
    <name>velkar::JobOrdering</name>
    <message>
        <source>撮影日時を読み込み中 (%1/%2)</source>
        <translation>Reading the dates taken (%1/%2)</translation>
    </message>
</context>
<context>
    <name>velkar::KeyLegend</name>
    <message>
        <source>キー</source>
        <translation>Key</translation>
    </message>
    <message>
        <source>キーで送る</source>
        <translation>Keys</translation>
    </message>
    <message>
        <source>Del</source>
        <translation>Del</translation>
    </message>
</context>
<context>
    <name>velkar::MainMenus</name>
    <message>
        <source>ﾌｧｲﾙ(&amp;F)</source>
        <translation>&amp;File</translation>
    </message>
    <message>
        <source>ﾌｧｲﾙ選択(&amp;F)...</source>
        <translation>Select &amp;Files...</translation>
    </message>
    <message>
        <source>ﾃﾞｰﾀを開く(&amp;O)...</source>
        <translation>&amp;Open Data...</translation>
    </message>
    <message>
        <source>上書き保存(&amp;S)</source>
        <translation>&amp;Save</translation>
    </message>
    <message>
        <source>名前を付けて保存(&amp;R)...</source>
        <translation>Save &amp;As...</translation>
    </message>
    <message>
        <source>移動(&amp;M)</source>
        <translation>&amp;Move</translation>
    </message>
    <message>
        <source>ｺﾋﾟｰ(&amp;C)</source>
        <translation>&amp;Copy</translation>
    </message>
    <message>
        <source>終了(&amp;X)</source>
        <translation>E&amp;xit</translation>
    </message>
    <message>
        <source>表示(&amp;V)</source>
        <translation>&amp;View</translation>
    </message>
    <message>
        <source>次の未指定ﾌｧｲﾙ(&amp;N)</source>
        <translation>&amp;Next Unassigned File</translation>
    </message>
    <message>
        <source>次の指定送り先(S)</source>
        <translation>Next File &amp;Sent To</translation>
    </message>
    <message>
        <source>最初のﾌｧｲﾙ(T)</source>
        <translation>Firs&amp;t File</translation>
    </message>
    <message>
        <source>最後の指定済みﾌｧｲﾙ(&amp;L)</source>
        <translation>&amp;Last Assigned File</translation>
    </message>
    <message>
        <source>画像ビュアーで表示(&amp;V)</source>
        <translation>Show in Picture &amp;Viewer</translation>
    </message>
    <message>
        <source>設定(&amp;S)</source>
        <translation>&amp;Settings</translation>
    </message>
    <message>
        <source>送り先(&amp;F)...</source>
        <translation>Destination &amp;Folders...</translation>
    </message>
    <message>
        <source>動作設定(&amp;S)...</source>
        <translation>&amp;Behaviour...</translation>
    </message>
    <message>
        <source>高度(&amp;A)</source>
        <translation>&amp;Advanced</translation>
    </message>
    <message>
        <source>ｸﾞﾚｰｽｹｰﾙ(&amp;G)</source>
        <translation>&amp;Grayscale</translation>
    </message>
    <message>
        <source>スピード優先(&amp;S)</source>
        <translation>&amp;Speed First</translation>
    </message>
    <message>
        <source>ｽｹｰﾙ(&amp;C)</source>
        <translation>S&amp;cale</translation>
    </message>
    <message>
        <source>ﾌﾙｻｲｽﾞ(&amp;F)</source>
        <translation>&amp;Full Size</translation>
    </message>
    <message>
        <source>ﾊｰﾌｻｲｽﾞ(&amp;H)</source>
        <translation>&amp;Half Size</translation>
    </message>
    <message>
        <source>1/4ｻｲｽﾞ(&amp;Q)</source>
        <translation>1/&amp;4 Size</translation>
    </message>
    <message>
        <source>1/8ｻｲｽﾞ(&amp;E)</source>
        <translation>1/&amp;8 Size</translation>
    </message>
    <message>
        <source>ｵｰﾄｻｲｽﾞ(&amp;A)</source>
        <translation>&amp;Auto Size</translation>
    </message>
    <message>
        <source>ｽﾃｰﾀｽﾊﾞｰ(&amp;T)</source>
        <translation>S&amp;tatus Bar</translation>
    </message>
    <message>
        <source>再帰検索(&amp;R)</source>
        <translation>&amp;Recursive Search</translation>
    </message>
    <message>
        <source>ｵｰﾄｾｰﾌﾞ(&amp;A)</source>
        <translation>&amp;AutoSave</translation>
    </message>
    <message>
        <source>ﾌｧｲﾙ追加(&amp;F)</source>
        <translation>Add &amp;Files</translation>
    </message>
    <message>
        <source>番号で送る(&amp;N)</source>
        <translation>Send by &amp;Number</translation>
    </message>
    <message>
        <source>番号を保存(&amp;B)...</source>
        <translation>Save Num&amp;bers...</translation>
    </message>
    <message>
        <source>番号ﾘｾｯﾄ(&amp;D)</source>
        <translation>Reset N&amp;umbers</translation>
    </message>
    <message>
        <source>ﾃﾞｰﾀﾌｧｲﾙ編集(&amp;E)</source>
        <translation>&amp;Edit Data File</translation>
    </message>
    <message>
        <source>ﾌｧｲﾙ選り分け(&amp;Y)</source>
        <translation>Se&amp;parate Files</translation>
    </message>
    <message>
        <source>ﾍﾙﾌﾟ(&amp;H)</source>
        <translation>&amp;Help</translation>
    </message>
    <message>
        <source>目次(&amp;C)</source>
        <translation>&amp;Contents</translation>
    </message>
    <message>
        <source>ﾊﾞｰｼﾞｮﾝ情報(&amp;A)</source>
        <translation>&amp;About VELKAR</translation>
    </message>
    <message>
        <source>ｳｨﾝﾄﾞｳに合わせる(&amp;W)</source>
        <translation>Fit to &amp;Window</translation>
    </message>
    <message>
        <source>元に戻す(&amp;U)</source>
        <translation>&amp;Undo</translation>
    </message>
    <message>
        <source>振り分け一覧(&amp;O)</source>
        <translation>&amp;Overview</translation>
    </message>
    <message>
        <source>等倍で見る(&amp;A)</source>
        <translation>&amp;Actual Pixels</translation>
    </message>
    <message>
        <source>キーの一覧(&amp;K)</source>
        <translation>&amp;Key Legend</translation>
    </message>
    <message>
        <source>フォルダを開く(&amp;D)...</source>
        <translation>Open Fol&amp;der...</translation>
    </message>
    <message>
        <source>撮影情報(&amp;I)</source>
        <translation>Shooting &amp;Information</translation>
    </message>
    <message>
        <source>並べ替え(&amp;R)</source>
        <translation>So&amp;rt</translation>
    </message>
    <message>
        <source>撮影日時順(&amp;D)</source>
        <translation>By &amp;Date Taken</translation>
    </message>
    <message>
        <source>名前順(&amp;N)</source>
        <translation>By &amp;Name</translation>
    </message>
    <message>
        <source>更新日時順(&amp;M)</source>
        <translation>By &amp;Modification Time</translation>
    </message>
    <message>
        <source>集めた順(&amp;G)</source>
        <translation>As &amp;Gathered</translation>
    </message>
    <message>
        <source>撮影時刻の補正(&amp;J)...</source>
        <translation>Ad&amp;just Time Taken...</translation>
    </message>
    <message>
        <source>比べる(&amp;B)</source>
        <translation>&amp;Compare</translation>
    </message>
    <message>
        <source>連写を一覧(&amp;U)</source>
        <translation>S&amp;urvey the Burst</translation>
    </message>
    <message>
        <source>候補を基準にする(&amp;E)</source>
        <translation>Make Candidate the R&amp;eference</translation>
    </message>
    <message>
        <source>残りを捨てる(&amp;K)</source>
        <translation>Kee&amp;p This, Trash the Rest</translation>
    </message>
</context>
<context>
    <name>velkar::MainWindow</name>
    <message>
        <source>送り先</source>
        <translation>To</translation>
    </message>
    <message>
        <source>ﾌｧｲﾙ</source>
        <translation>File</translation>
    </message>
    <message>
        <source>この写真には撮影日時の記録がないため、補正できません</source>
        <translation>This picture has no recorded date taken, so its time cannot be adjusted</translation>
    </message>
</context>
<context>
    <name>velkar::NumberPalette</name>
    <message>
        <source>番号送りﾊﾟﾚｯﾄ</source>
        <translation>Number Palette</translation>
    </message>
</context>
<context>
    <name>velkar::OverviewModel</name>
    <message>
        <source>未指定</source>
        <translation>Unassigned</translation>
    </message>
</context>
<context>
    <name>velkar::OverviewView</name>
    <message numerus="yes">
        <source>%n 枚</source>
        <translation>
            <numerusform>%n file</numerusform>
            <numerusform>%n files</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>velkar::Picture</name>
    <message>
        <source>%1: JPEG error #%2</source>
        <translation>%1: JPEG error #%2</translation>
    </message>
    <message>
        <source>%1: picture too large</source>
        <translation>%1: picture too large</translation>
    </message>
</context>
<context>
    <name>velkar::PictureAreaConfirmation</name>
    <message>
        <source>→ ゴミ箱</source>
        <translation>→ Trash</translation>
    </message>
    <message>
        <source>→ %1</source>
        <translation>→ %1</translation>
    </message>
    <message>
        <source>→ %1 (%2)</source>
        <translation>→ %1 (%2)</translation>
    </message>
    <message>
        <source>指定なし</source>
        <translation>Unassigned</translation>
    </message>
</context>
<context>
    <name>velkar::PictureAreaHint</name>
    <message>
        <source>「%1」</source>
        <translation>“%1”</translation>
    </message>
    <message>
        <source>「%1」(%2)</source>
        <translation>“%1” (%2)</translation>
    </message>
    <message>
        <source>ﾌｧｲﾙ ﾒﾆｭｰ</source>
        <translation>the File menu</translation>
    </message>
    <message>
        <source>画像を仕分けるには</source>
        <translation>To sort pictures</translation>
    </message>
    <message>
        <source>1. 画像やフォルダをここにドロップするか、%1 で開きます。</source>
        <translation>1. Drop pictures or folders here, or open them with %1.</translation>
    </message>
    <message>
        <source>2. 送り先 (画像を振り分けるフォルダ) を追加します。</source>
        <translation>2. Add destinations: the folders the pictures go to.</translation>
    </message>
    <message>
        <source>送り先を追加...</source>
        <translation>Add destinations...</translation>
    </message>
</context>
<context>
    <name>velkar::PictureAreaStandIn</name>
    <message>
        <source>読み込み中…</source>
        <translation>Loading…</translation>
    </message>
</context>
<context>
    <name>velkar::PngDecoder</name>
    <message>
        <source>out of memory</source>
        <translation>out of memory</translation>
    </message>
    <message>
        <source>picture too large</source>
        <translation>picture too large</translation>
    </message>
</context>
<context>
    <name>velkar::QtImageDecoder</name>
    <message>
        <source>picture too large</source>
        <translation>picture too large</translation>
    </message>
</context>
<context>
    <name>velkar::RawPreviewDecoder</name>
    <message>
        <source>%1: no JPEG preview</source>
        <translation>%1: no JPEG preview</translation>
    </message>
    <message>
        <source>%1: damaged JPEG preview</source>
        <translation>%1: damaged JPEG preview</translation>
    </message>
    <message>
        <source>%1: 中止されました</source>
        <translation>%1: cancelled</translation>
    </message>
</context>
<context>
    <name>velkar::RealFileDialogs</name>
    <message>
        <source>サブフォルダも含める(&amp;U)</source>
        <translation>Include s&amp;ubfolders</translation>
    </message>
</context>
<context>
    <name>velkar::RealMessageBoxes</name>
    <message>
        <source>保存(&amp;S)</source>
        <translation>&amp;Save</translation>
    </message>
    <message>
        <source>ジョブに追加(&amp;A)</source>
        <translation>&amp;Add to the Job</translation>
    </message>
    <message>
        <source>保存しない(&amp;N)</source>
        <translation>Do&amp;n&apos;t Save</translation>
    </message>
    <message>
        <source>キャンセル</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>velkar::RunJournal</name>
    <message>
        <source>通常のﾌｧｲﾙではありません</source>
        <translation>Not a regular file</translation>
    </message>
    <message>
        <source>大きすぎます</source>
        <translation>Too large to be a journal</translation>
    </message>
    <message>
        <source>ほかのﾌﾟﾛｸﾞﾗﾑに削除されたか置き換えられました</source>
        <translation>Removed or replaced by another program</translation>
    </message>
    <message>
        <source>ほかのﾌﾟﾛｸﾞﾗﾑに短くされました</source>
        <translation>Cut short by another program</translation>
    </message>
    <message>
        <source>ほかのﾌﾟﾛｸﾞﾗﾑに書き換えられました</source>
        <translation>Overwritten by another program</translation>
    </message>
    <message>
        <source>名前を変えられませんでした</source>
        <translation>Could not be renamed</translation>
    </message>
</context>
<context>
    <name>velkar::RunProgressDialog</name>
    <message>
        <source>ｷｬﾝｾﾙ</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>%1   %2 / %3</source>
        <translation>%1   %2 / %3</translation>
    </message>
    <message numerus="yes">
        <source>%1 / %Ln ﾌｧｲﾙ</source>
        <translation>
            <numerusform>%1 of %Ln file</numerusform>
            <numerusform>%1 of %Ln files</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>velkar::RunRecovery</name>
    <message>
        <source>データファイルではないため更新しませんでした</source>
        <translation>Not updated, as it is not a data file</translation>
    </message>
    <message>
        <source>読めないｼﾞｬｰﾅﾙを %1 に移しました</source>
        <translation>The journal that could not be read was moved to %1</translation>
    </message>
</context>
<context>
    <name>velkar::RunSummary</name>
    <message numerus="yes">
        <source>%n ファイルを %1に移動</source>
        <translation>
            <numerusform>%n file moved to %1</numerusform>
            <numerusform>%n files moved to %1</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n フォルダ</source>
        <translation>
            <numerusform>%n folder</numerusform>
            <numerusform>%n folders</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n ファイルをゴミ箱へ</source>
        <translation>
            <numerusform>%n to the trash</numerusform>
            <numerusform>%n to the trash</numerusform>
        </translation>
    </message>
    <message>
        <source>移動したファイルはありません。</source>
        <translation>Nothing was moved.</translation>
    </message>
    <message numerus="yes">
        <source>%n ファイルを %1にコピー</source>
        <translation>
            <numerusform>%n file copied to %1</numerusform>
            <numerusform>%n files copied to %1</numerusform>
        </translation>
    </message>
    <message>
        <source>コピーしたファイルはありません。</source>
        <translation>Nothing was copied.</translation>
    </message>
    <message>
        <source>元に戻したファイルはありません。</source>
        <translation>Nothing was undone.</translation>
    </message>
    <message numerus="yes">
        <source>%n ファイルを元の場所に戻しました</source>
        <translation>
            <numerusform>%n file moved back</numerusform>
            <numerusform>%n files moved back</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n 個のコピーを削除しました</source>
        <translation>
            <numerusform>%n copy deleted</numerusform>
            <numerusform>%n copies deleted</numerusform>
        </translation>
    </message>
    <message>
        <source>、</source>
        <translation>, </translation>
    </message>
    <message>
        <source>。</source>
        <translation>.</translation>
    </message>
    <message>
        <source>途中で止めました。</source>
        <translation>Stopped before the end.</translation>
    </message>
    <message>
        <source>%1 で元に戻せます。</source>
        <translation>%1 undoes.</translation>
    </message>
</context>
<context>
    <name>velkar::SingleInstanceGuard</name>
    <message>
        <source>%1 を作れません (アクセス権がありません)</source>
        <translation>Cannot create %1 (permission denied)</translation>
    </message>
    <message>
        <source>%1 を作れません</source>
        <translation>Cannot create %1</translation>
    </message>
    <message>
        <source>%1 はロックファイルではありません</source>
        <translation>%1 is not a lock file</translation>
    </message>
    <message>
        <source>%1 の持ち主がわかりません</source>
        <translation>Cannot tell who holds %1</translation>
    </message>
</context>
<context>
    <name>velkar::TiffDecoder</name>
    <message>
        <source>out of memory</source>
        <translation>out of memory</translation>
    </message>
    <message>
        <source>picture too large</source>
        <translation>picture too large</translation>
    </message>
</context>
<context>
    <name>velkar::TimeShiftDialog</name>
    <message>
        <source>撮影時刻の補正</source>
        <translation>Adjust Time Taken</translation>
    </message>
    <message>
        <source>この写真の正しい時刻(&amp;T):</source>
        <translation>Right &amp;time of this picture:</translation>
    </message>
    <message>
        <source>ずらす時間 ±h:mm:ss(&amp;O):</source>
        <translation>&amp;Offset ±h:mm:ss:</translation>
    </message>
    <message>
        <source>カメラ:</source>
        <translation>Camera:</translation>
    </message>
    <message>
        <source>記録された時刻:</source>
        <translation>Recorded time:</translation>
    </message>
    <message>
        <source>このカメラのすべての写真の時刻を同じだけずらします。写真のファイルは変更しません。</source>
        <translation>Every picture of this camera is shifted by the same amount. The photo files are not changed.</translation>
    </message>
    <message>
        <source>(記録なし)</source>
        <translation>(not recorded)</translation>
    </message>
    <message>
        <source>補正: %1</source>
        <translation>Correction: %1</translation>
    </message>
    <message>
        <source>補正: 時刻の形が正しくありません (例: +1:00:00)</source>
        <translation>Correction: not a valid time (for example +1:00:00)</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>ｷｬﾝｾﾙ</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>velkar::TransferReadiness</name>
    <message>
        <source>最後のファイルまで指定しました。次は移動です (%1)</source>
        <translation>The last file is assigned. Next is the move (%1).</translation>
    </message>
</context>
<context>
    <name>velkar::UndoRun</name>
    <message>
        <source>元に戻せる処理がありません</source>
        <translation>There is no move or copy to undo</translation>
    </message>
</context>
<context>
    <name>velkar::UnsavedAssignments</name>
    <message>
        <source>まだ保存していない振り分けがあります。
新しいファイルで置き換える前に保存しますか?
「ジョブに追加」を選ぶと、今の振り分けに新しいファイルを加えます。</source>
        <translation>Some assignments are not saved yet.
Save them before the new files replace the job?
&quot;Add to the Job&quot; keeps them and adds the new files.</translation>
    </message>
    <message>
        <source>まだ保存していない振り分けがあります。
置き換える前に保存しますか?</source>
        <translation>Some assignments are not saved yet.
Save them before the job is replaced?</translation>
    </message>
    <message>
        <source>まだ保存していない振り分けがあります。
終了する前に保存しますか?</source>
        <translation>Some assignments are not saved yet.
Save them before closing?</translation>
    </message>
</context>
<context>
    <name>velkar::VideoPlayer</name>
    <message>
        <source>%1 は再生できません</source>
        <translation>%1 cannot be played</translation>
    </message>
    <message>
        <source>%1 は再生できません: %2</source>
        <translation>%1 cannot be played: %2</translation>
    </message>
</context>
<context>
    <name>velkar::VideoPoster</name>
    <message>
        <source>%1: 読み込みを中止しました</source>
        <translation>%1: reading stopped</translation>
    </message>
    <message>
        <source>%1: 動画の読み込みに時間がかかりすぎました</source>
        <translation>%1: reading the video took too long</translation>
    </message>
    <message>
        <source>%1: 動画が読めません (%2)</source>
        <translation>%1: the video cannot be read (%2)</translation>
    </message>
    <message>
        <source>%1: この動画の形式には対応していません</source>
        <translation>%1: this kind of video is not supported</translation>
    </message>
    <message>
        <source>%1: 動画のフレームが大きすぎます</source>
        <translation>%1: the video frame is too large</translation>
    </message>
    <message>
        <source>%1: 動画のフレームが読めません</source>
        <translation>%1: no frame of the video can be read</translation>
    </message>
    <message>
        <source>%1: 動画ではありません</source>
        <translation>%1: not a video</translation>
    </message>
</context>
<context>
    <name>velkar::scaleName</name>
    <message>
        <source>Full Size</source>
        <translation>Full Size</translation>
    </message>
    <message>
        <source>Half Size</source>
        <translation>Half Size</translation>
    </message>
    <message>
        <source>1/4 Size</source>
        <translation>1/4 Size</translation>
    </message>
    <message>
        <source>1/8 Size</source>
        <translation>1/8 Size</translation>
    </message>
    <message>
        <source>Fit %1%</source>
        <translation>Fit %1%</translation>
    </message>
    <message>
        <source>%1%</source>
        <translation>%1%</translation>
    </message>
</context>
<context>
    <name>velkar::statusText</name>
    <message>
        <source>ﾌｧｲﾙﾘｽﾄｱｯﾌﾟ中</source>
        <translation>Building the file list</translation>
    </message>
    <message>
        <source>ﾌｧｲﾙが読み込めませんでした</source>
        <translation>The file could not be read</translation>
    </message>
    <message>
        <source>JPEG ｴﾗｰ #%1</source>
        <translation>JPEG error #%1</translation>
    </message>
    <message>
        <source>データ読み込み中</source>
        <translation>Reading data</translation>
    </message>
    <message>
        <source>保存中</source>
        <translation>Saving</translation>
    </message>
    <message>
        <source>保存終了</source>
        <translation>Saved</translation>
    </message>
    <message>
        <source>全て指定終わりました</source>
        <translation>Every file has been assigned</translation>
    </message>
    <message>
        <source>最終ﾌｧｲﾙの指定が終わりました</source>
        <translation>The last file has been assigned</translation>
    </message>
    <message>
        <source>見つかりませんでした</source>
        <translation>Not found</translation>
    </message>
    <message>
        <source>移動中</source>
        <translation>Moving</translation>
    </message>
    <message>
        <source>コピー中</source>
        <translation>Copying</translation>
    </message>
    <message>
        <source>ﾌｧｲﾙ選り分け中</source>
        <translation>Separating files</translation>
    </message>
    <message numerus="yes">
        <source>名前が読めないﾌｧｲﾙを%n個除きました</source>
        <translation>
            <numerusform>Left out %n file whose name could not be read</numerusform>
            <numerusform>Left out %n files whose names could not be read</numerusform>
        </translation>
    </message>
    <message>
        <source>二重起動を防止できません: %1</source>
        <translation>Cannot prevent a second start: %1</translation>
    </message>
    <message>
        <source>元に戻しています</source>
        <translation>Undoing</translation>
    </message>
    <message>
        <source>%1 ﾌｫﾙﾀﾞ検索中</source>
        <translation>Searching folder %1</translation>
    </message>
    <message>
        <source>%1を読み込み中 (%2%)</source>
        <translation>Loading %1 (%2%)</translation>
    </message>
    <message>
        <source>RAW ﾌﾟﾚﾋﾞｭｰ</source>
        <translation>RAW preview</translation>
    </message>
    <message numerus="yes">
        <source>見つからないﾌｧｲﾙを%n個除きました</source>
        <translation>
            <numerusform>Left out %n file that was not found</numerusform>
            <numerusform>Left out %n files that were not found</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n ﾌｧｲﾙを処理できませんでした</source>
        <translation>
            <numerusform>%n file could not be processed</numerusform>
            <numerusform>%n files could not be processed</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>ゴミ箱行きの %n ﾌｧｲﾙを元の場所に残しました</source>
        <translation>
            <numerusform>Left %n file assigned to the trash where it is</numerusform>
            <numerusform>Left %n files assigned to the trash where they are</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>変更されたｺﾋﾟｰ %n 個は残しました</source>
        <translation>
            <numerusform>%n changed copy kept</numerusform>
            <numerusform>%n changed copies kept</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n ﾌｧｲﾙを元に戻せませんでした</source>
        <translation>
            <numerusform>%n file could not be taken back</numerusform>
            <numerusform>%n files could not be taken back</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>中断された移動を完了しました (%n ﾌｧｲﾙ)</source>
        <translation>
            <numerusform>Completed an interrupted move (%n file)</numerusform>
            <numerusform>Completed an interrupted move (%n files)</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>中断されたｺﾋﾟｰを完了しました (%n ﾌｧｲﾙ)</source>
        <translation>
            <numerusform>Completed an interrupted copy (%n file)</numerusform>
            <numerusform>Completed an interrupted copy (%n files)</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>中断された元に戻す操作を完了しました (%n ﾌｧｲﾙ)</source>
        <translation>
            <numerusform>Completed an interrupted undo (%n file)</numerusform>
            <numerusform>Completed an interrupted undo (%n files)</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>確認できなかった %n ﾌｧｲﾙは両方の場所に残しました</source>
        <translation>
            <numerusform>Kept %n file that could not be confirmed at both places</numerusform>
            <numerusform>Kept %n files that could not be confirmed at both places</numerusform>
        </translation>
    </message>
    <message>
        <source>動画</source>
        <translation>Video</translation>
    </message>
</context>
</TS>
