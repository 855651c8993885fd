import { Callout, HelpTable, Term } from "./helpElements";
import { DATA_FOLDER_TEXT } from "./helpRoutes";

const EXPORT_ROWS: [string, string][] = [
  ["Export IDF", "清理后的 .emn + .emp，打包成 ZIP"],
  ["Export ODB", "ODB++ 格式输出"],
  ["Export ECXML", "主流热仿真软件支持的中性模型，含 PCB 和器件"],
  ["Export Thermal Via ECXML", "热过孔块，按器件位置和板厚自动生成"],
  ["Export Thermal Pad ECXML", "导热垫，在器件 TOP 面自动生成 TIM 层"],
  ["Export Layer Material Map", "每层材料分布图：PNG 掩膜加 CSV 表，打包成 ZIP"],
  ["Export STEP Solid", "STEP 实体"],
  ["Export FloEFD DAR Ovirez (Excel)", "器件功耗清单，FloEFD 直接读"],
];

/** "/help": the user guide's start page. Its sections carry no numbers. */
export function HelpHomePage() {
  return (
    <>
      <h1>Ostravane 用户指南</h1>
      <p className="help-lead">帮助文档分为多个页面，请使用左侧导航切换主题。</p>

      <section>
        <h2>总体介绍</h2>
        <p>
          Ostravane 把 PCB 设计文件转换成可以直接导入热仿真软件的干净数据，替你完成那些繁琐的准备工作：导入缓慢、模型里满是无用细节、每个器件的功耗都要手工录入。它是一款桌面程序，无需安装即可运行，所有数据都保存在你自己的电脑上。
        </p>

        <h3>适用于谁</h3>
        <p>下面几条符合得越多，它为你节省的时间就越多：</p>
        <ul>
          <li>板上器件很多：手工挑选需要建模的器件往往要花上好几天；</li>
          <li>公司的料号编码规范统一：器件库匹配率更高，热参数可以自动填入；</li>
          <li>不同项目之间共用大量器件：器件库一次录入、反复受益；</li>
          <li>使用 FloEFD 等工具做仿真：导出遵循 IDF、ECXML、STEP 和 FloEFD Excel 接口；</li>
          <li>团队中不止一个人做热仿真：把同一个器件库放在共享盘上供大家使用。</li>
        </ul>
        <p>如果板上只有几十个毫瓦级的器件，或者你的 ECAD 工具无法导出 IDF 或 ODB++，它能带来的收益就很有限。</p>

        <h3>能导入什么</h3>
        <p>
          PCB 布局工程师提供的 IDF 文件（<code>.emn</code>、<code>.emp</code>）或 ODB++ 文件。
        </p>

        <h3>导进来之后你能看到什么</h3>
        <p>
          2D 视图和 3D 视图可随时切换，显示板子、器件布局、器件名称和位号。鼠标滚轮缩放，左键框选，<code>F</code> 显示整板，<code>V</code> 飞到选中的器件；在 3D 中，<code>X</code>、<code>Y</code>、<code>Z</code> 切换到轴向视图，配合 <code>Shift</code> 查看反面。
        </p>
        <p>
          视图旁边的器件列表按位号排序，可以按位号或料号搜索，也可以只显示在器件库中有记录的器件。点击一个器件即可查看并编辑它的属性（功耗、是否参与仿真）。
        </p>
        <p>
          板厚可以手动修正——PCB 工具导出的板厚常常是随意填写的，或者是各层厚度累加有误。层叠编辑器从 <Term>Tool &gt; PCB Stackup Editor</Term> 打开。
        </p>

        <h3>器件库和材料库</h3>
        <p>热数据只需录入一次，之后每个项目都可以复用。</p>
        <ul>
          <li>
            器件库（<Term>Library &gt; Components Library</Term>）保存料号、封装、高度、Rja、Rjb、Rjc、Tj 和 Tc 限值，每个料号的材料以及附加的热模型文件；支持从 Excel 批量导入、提供模板，也可以导出到 Excel。
          </li>
          <li>
            材料库（<Term>Library &gt; Material Library</Term>）保存导热系数、密度、比热和发射率：各向同性材料填一个 k 值，各向异性材料分别填写水平和垂直方向的值。
          </li>
        </ul>
        <p>
          导入时，器件按料号与器件库匹配，并自动填入热参数；对于已经导入的项目，<Term>Library &gt; Refresh From Library</Term> 会拉取器件库中的最新数据。
        </p>

        <h3>导出格式</h3>
        <HelpTable head={["导出项", "说明"]} rows={EXPORT_ROWS.map(([item, text]) => [item, text])} />
        <p>
          从 IDF 导入的项目可以使用全部导出功能；每种导入方式支持哪些导出，请看<a href="/help/exports">导出页</a>。
        </p>

        <h3>工程文件</h3>
        <p>
          <Term>File &gt; Save Project</Term> 把你的工作保存为 <code>.ovproj</code> 文件，以后可以接着做。它保存的是程序自己清理过的项目数据（外形、层叠、热属性、匹配结果），而不是源 EMN/EMP 文件或 ODB++ 压缩包，所以文件很小，但足以完成之后的导出（<Term>Export ODB++</Term> 除外，它需要 ODB++ 源压缩包）。Workspace 页面集中管理所有项目：列表、备注、标签和源格式。
        </p>

        <h3>其他</h3>
        <p>
          数据库的位置可以更改，默认位于 <code>{DATA_FOLDER_TEXT}</code>；在 <Term>Tool &gt; Option</Term> 中修改路径，立即生效，数据表会自动创建。
        </p>
        <p>
          把器件库放在公司共享目录或网络盘上，整个团队就共用一个库：同事录入的热参数所有人都能用到，不会有人各自维护一个私人版本。
        </p>

        <h3>为什么值得用</h3>
        <ol>
          <li>
            <Term>快</Term>：数据准备自动完成，导入仿真软件所需的时间大大缩短。
          </li>
          <li>
            <Term>越用越省事</Term>：热数据留在器件库里，遇到相同的器件会自动带出。
          </li>
          <li>
            <Term>一致</Term>：参数来自同一个器件库。
          </li>
          <li>
            <Term>少出错</Term>：导出之前就能看到模型以及缺失的数据。
          </li>
        </ol>
        <p>以下章节提供更详细的操作说明。</p>
      </section>

      <section>
        <h2>快速入门</h2>
        <h4>步骤 1：导入板子</h4>
        <p>
          <Term>File &gt; Import IDF...</Term>：选择板文件 <code>.emn</code>，同一文件夹中的库文件 <code>.emp</code> 会被自动找到，所以只需选择一个文件。或者 <Term>File &gt; Import ODB++...</Term>：选择 ODB++ 压缩包（<code>.zip</code>、<code>.tgz</code> 或 <code>.tar.gz</code>）。
        </p>
        <p>解析、器件库匹配和建模随后自动完成，没有单独的处理步骤；期间工作区顶部会显示进度条。</p>
        <h4>步骤 2：检查板子</h4>
        <p>在查看器中检查外形和器件布局，并浏览左侧的器件列表；底部的状态栏汇总了板子尺寸、器件数量、器件库匹配情况和总热量。</p>
        <h4>步骤 3：补全缺失数据</h4>
        <p>选中器件，在属性面板中设置功耗、高度、热阻和材料；器件库中已有的数值会自动填入。</p>
        <h4>步骤 4：导出</h4>
        <p>
          从 Tool 菜单选择求解器需要的格式；每种导出的说明见<a href="/help/exports">导出帮助页</a>。
        </p>
        <Callout title="找不到 EMP 文件？">
          如果 <code>.emn</code> 旁边没有 <code>.emp</code>，导入仍会成功，但会给出警告，并且缺少封装信息：3D 视图会退化为简单的方块，热过孔导出会跳过受影响的器件。
        </Callout>
      </section>

      <section>
        <h2>工作区</h2>
        <p>
          主界面（<Term>File &gt; Home</Term>）分为三个区域：
        </p>
        <ul>
          <li>左侧面板：上方是器件列表，下方是属性面板，两处分隔条都可以拖动；</li>
          <li>右侧面板：顶部是一个小工具栏，带有 2D/3D 切换，下方是查看器；在 2D 中还有面别筛选 All、Top、Bottom；</li>
          <li>
            底部的状态栏：项目名称、板子宽度和高度、PCB 厚度、器件数量、已匹配和未匹配的数量、所有激活器件的总热量、选中数量；右侧是实时的 2D 光标坐标和器件库中的器件数。
          </li>
        </ul>
        <Callout title="编辑 PCB 厚度">
          厚度控件位于状态栏中：双击数值即可输入新值，<code>Enter</code> 确认，<code>Escape</code> 取消。重新导入或从器件库刷新都会重置手动设置的厚度，所以请在导入之后再设置厚度。
        </Callout>
      </section>

      <section>
        <h2>器件列表</h2>
        <p>器件按料号分组，展开分组即可看到其中的位号。</p>
        <p>搜索框可匹配位号、料号、描述和封装类型；搜索期间所有分组都会展开。</p>
        <p>表头有四个只带图标的按钮（鼠标悬停显示提示）：激活或停用所有符合搜索条件的器件；按料号排序；按功耗排序；隐藏或显示所有符合搜索条件的器件。</p>
        <p>
          搜索框旁边的筛选按钮切换 <Term>Show active only</Term>，同时作用于列表和查看器。
        </p>
        <HelpTable
          head={["操作", "快捷键"]}
          rows={[
            ["选择单个", "单击"],
            ["增选或取消单个", "Ctrl + 单击"],
            ["选择连续范围", "Shift + 单击"],
            ["增选连续范围", "Ctrl + Shift + 单击"],
            ["选择整个料号分组", "单击分组行"],
          ]}
        />
        <p>
          在器件上单击右键，可以选择 <Term>Select Same PN</Term>、<Term>Activate Selected</Term>、<Term>Deactivate Selected</Term>、<Term>Hide</Term> 和 <Term>Hide others</Term>。
        </p>
        <p>
          Active 和 Visible 含义不同：Active 决定器件是否参与导出、是否计入总热量；Visible 只在 2D 视图中隐藏器件，被隐藏的器件仍然会被导出。
        </p>
      </section>

      <section>
        <h2>器件属性</h2>
        <p>
          列表下方的面板显示当前选中的器件，并用徽标 <Term>Matched</Term>、<Term>Partial</Term>、<Term>Manual</Term> 或 <Term>Unmatched</Term> 表示它与器件库的匹配情况；所做的修改会应用到所有选中的器件。
        </p>
        <h4>Instance 标签页</h4>
        <p>
          放置的实例：Reference、Part Number、Side、Rotation 和 X/Y 来自板文件，只读。可编辑的有 <Term>Power Dissipation (W)</Term>（按实例设置，同一料号的不同实例可以不同）、<Term>Active</Term>（参与导出）和 <Term>Visible</Term>（在 2D 视图中显示）。
        </p>
        <h4>Part 标签页</h4>
        <p>
          同一料号所有实例共享的值：Description、<Term>Power (W)</Term>（实例没有功耗时使用的默认值）、Material、<Term>Height (H)</Term>、Rjb、Rjc、<Term>Tj Limit</Term>、<Term>Tc Limit</Term> 以及 Thermal Model 文件；长度和宽度由封装得出，只读。<Term>Update Part Library</Term> 把这些值写回器件库，供之后的项目使用；该料号没有手动功耗的实例随即取得 <Term>Power (W)</Term>。
        </p>
        <h4>Thermal 标签页</h4>
        <p>
          按料号设置 TIM 和热过孔：<Term>Has TIM</Term> 启用 TIM 厚度和材料，<Term>Has Via</Term> 启用过孔材料。此标签页和 Part 标签页都要求只选中一个料号。
        </p>
        <Callout kind="warning" title="高度很重要">
          器件高度决定 3D 挤出、STEP 实体和导热垫的放置；缺少高度时按 1.5 mm 处理，没有封装的器件会成为 2 mm × 2 mm 的方块。对热有影响的器件需要填写真实高度。
        </Callout>
      </section>

      <section>
        <h2>2D 视图</h2>
        <HelpTable
          head={["操作", "快捷键"]}
          rows={[
            ["选择器件", "左键单击"],
            ["框选（完全包含）", "从左向右拖动"],
            ["框选（接触即选）", "从右向左拖动"],
            ["平移", "中键拖动"],
            ["缩放", "鼠标滚轮"],
            ["缩放到选中项", "V"],
            ["适应屏幕", "F"],
            ["清除选择", "Esc"],
          ]}
        />
        <p>
          左下角的着色模式菜单可在 Top/Bottom、Power 和 Power Density 之间切换；两种热图模式都会在右上角显示图例，点击最小值或最大值可以手动设置范围。
        </p>
        <p>
          在画布上单击右键，器件菜单中会多出 <Term>Save image as</Term>（保存为 PNG）和 <Term>Copy image</Term>（把 PNG 复制到剪贴板）。
        </p>
      </section>

      <section>
        <h2>3D 视图</h2>
        <HelpTable
          head={["操作", "快捷键"]}
          rows={[
            ["旋转", "左键拖动"],
            ["平移", "右键拖动"],
            ["缩放", "鼠标滚轮"],
            ["选择器件", "左键单击"],
            ["选中项正面视图", "V"],
            ["选中项反面正面视图", "Shift + V"],
            ["轴向视图", "X、Y、Z"],
            ["反向轴向视图", "Shift + X / Y / Z"],
            ["重置视图", "F"],
            ["清除选择", "Esc"],
          ]}
        />
        <p>
          右下角的 <Term>Export 3D Model</Term> 面板把当前场景保存为 STL 或 OBJ，存入 Downloads 文件夹；可直接用于 CAD 的实体请使用 <Term>Tool &gt; Export STEP Solid</Term>。
        </p>
        <p>
          3D 视图不受 Visible 标记和 Top/Bottom 筛选的影响，它们只作用于 2D；<Term>Show active only</Term> 对两种视图都有效。
        </p>
      </section>

      <section>
        <h2>PCB 层叠</h2>
        <p>
          <Term>Tool &gt; PCB Stackup Editor...</Term> 用于定义层叠：每一层有名称、类型（signal、power、dielectric、soldermask 或 paste）、材料、厚度和铜覆盖率；层可以调整顺序和删除，厚度单位可在 mm 和 mil 之间切换。
        </p>
        <p>
          标题区域同时显示将要使用的 <Term>PCB Thickness</Term> 和 <Term>Stackup Calculated Thickness</Term>（各层厚度之和），便于比较。点击 <Term>Apply</Term> 后 PCB 厚度立即生效；保存为 <code>.ovproj</code> 时，层列表会存入项目。
        </p>
      </section>

      <section>
        <h2>工程</h2>
        <p>
          <Term>File &gt; Save Project...</Term> 把工作保存为 <code>.ovproj</code> 文件：板子外形、层叠、器件的热属性、器件库匹配结果和厚度，不包括源 EMN/EMP 文本或 ODB++ 压缩包，因此文件很小，却包含之后各项导出所需的内容（<Term>Export ODB++</Term> 另需 ODB++ 源压缩包）。
        </p>
        <p>
          <Term>File &gt; Workspace</Term> 列出所有打开或保存过的项目，可以在这里打开项目、重命名、复制或删除，并设置源格式、标签和备注。
        </p>
        <Callout kind="warning" title="无未保存更改提示">
          Clear、Import 和 Open Project 会直接丢弃当前的工作，不会询问；需要保留的修改请先保存。
        </Callout>
      </section>

      <section>
        <h2>库匹配</h2>
        <p>
          导入时，每个料号都会按料号与器件库匹配，并应用找到的热数据；状态栏以 Mapped 和 Unmapped 显示结果。编辑器件库之后，<Term>Library &gt; Refresh From Library</Term> 会把最新的数值拉取到打开的项目中。
        </p>
        <p>
          详见<a href="/help/part-library">器件库</a>和<a href="/help/material-library">材料库</a>页面。
        </p>
      </section>

      <section>
        <h2>故障排除</h2>
        <h4>大文件导入很慢</h4>
        <p>大板子在后台线程中解析，工作区顶部的进度条显示进度。</p>
        <h4>3D 视图或 STEP 导出中缺少器件</h4>
        <p>
          这些功能需要封装几何，IDF 导入时从 <code>.emp</code> 读取；请确认找到了 <code>.emp</code>，并且它与 <code>.emn</code> 相匹配。
        </p>
        <h4>ECXML 导出失败</h4>
        <p>所有 ECXML 导出都需要大于零的 PCB 厚度。ODB++ 板子有时导入后厚度为零，请先在状态栏或层叠编辑器中设置厚度再重试。</p>
        <h4>菜单项呈灰色不可用</h4>
        <p>
          <Term>Save Project...</Term>、<Term>Save Project As...</Term> 和 <Term>Refresh From Library</Term> 需要先导入板子或打开工程。Tool 菜单中的各项导出在没有打开板子时也可以点击，会以 <Term>Nothing to export</Term> 提示说明原因；对已打开的板子，<Term>Export ODB++</Term> 还需要 ODB++ 源压缩包，没有时（例如 IDF 板子）同样以提示说明原因。<Term>File &gt; Open Project...</Term> 在其他页面上也可点击，会回到编辑器页面。
        </p>
        <h4>渲染显示异常</h4>
        <p>在 2D 和 3D 之间切换一次；对于非常大的板子，2D 更快也更稳定。</p>
      </section>
    </>
  );
}
