import { Callout, HelpTable, NumberedSections, Term } from "./helpElements";
import type { HelpSection } from "./helpElements";

const SECTIONS: HelpSection[] = [
  {
    title: "我需要哪种导出？",
    body: (
      <>
        <HelpTable
          head={["菜单项", "输出", "用途"]}
          rows={[
            ["Export IDF", <code>_cleaned_idf.zip</code>, "清理后的 IDF 文件对，供读取 IDF 的工具使用"],
            ["Export ODB++", <><code>_floefd_odbpp</code> 压缩包</>, "将 Rjb/Rjc 写入器件数据的 ODB++ 包"],
            ["Export ECXML", <code>_cleaned.ecxml</code>, "整板中性模型——PCB 加器件块"],
            ["Export Thermal Via ECXML", <code>_thermal_via_*.ecxml</code>, "器件下方的过孔场块，作为独立模型"],
            ["Export Thermal Pad ECXML", <code>_thermal_pad_*.ecxml</code>, "器件外表面的 TIM 层"],
            ["Export Layer Material Map", <code>_layer_map.zip</code>, "每层材料分布的 PNG 掩膜和 CSV 表，供按层赋材料"],
            ["Export STEP Solid", <code>.step</code>, "适用于 CAD 的真实实体几何"],
            ["Export FloEFD DAR Ovirez (Excel)", <code>_floefd.xlsx</code>, "FloEFD 读取的器件功耗与热阻清单"],
          ]}
        />
        <Callout title="文件保存位置">
          除 STEP 之外，所有导出都写入 Downloads 文件夹，完成提示中带有 <Term>Open folder</Term> 按钮；STEP 导出会先询问保存位置。
        </Callout>
      </>
    ),
  },
  {
    title: "可用性",
    body: (
      <>
        <p>几乎所有导出对两种导入方式都可用；唯一的例外是 <Term>Export ODB++</Term>：它重新打包项目导入时的 ODB++ 压缩包，IDF 板子没有这样的压缩包。对 IDF 项目，此菜单项仍可点击，会以 <Term>Nothing to export</Term> 提示说明原因。</p>
        <HelpTable
          head={["导出", "IDF 导入", "ODB++ 导入", "重新打开的 .ovproj"]}
          rows={[
            ["Export IDF", "是", "是", "是"],
            ["Export ODB++", "否", "是", "仅当工程保存了 ODB++ 压缩包路径"],
            ["Export ECXML", "是", "是", "是"],
            ["Export Thermal Via ECXML", "是", "是", "是"],
            ["Export Thermal Pad ECXML", "是", "是", "是"],
            ["Export Layer Material Map", "是", "是", "是"],
            ["Export STEP Solid", "是", "是", "是"],
            ["FloEFD DAR Ovirez (Excel)", "是", "是", "是"],
          ]}
        />
        <Callout kind="warning" title="仅包含激活器件">
          除 <Term>Export STEP Solid</Term> 和 <Term>Export ODB++</Term> 之外，所有含器件的导出都只包含标记为 Active 的器件（<Term>Export Layer Material Map</Term> 只含板子的各层，不含器件）。导出之前，请先看一眼状态栏中的激活器件数量。
        </Callout>
      </>
    ),
  },
  {
    title: "Export IDF",
    body: (
      <>
        <p>
          生成一个以板子命名、以 <code>_cleaned_idf.zip</code> 结尾的 ZIP，其中包含板子的 <code>_cleaned.emn</code>（外形、钻孔和器件布局）和 <code>_cleaned.emp</code>（封装几何和热属性）。
        </p>
        <ul>
          <li>无论源文件使用什么单位，输出始终为毫米。</li>
          <li>
            热属性按封装写入 <code>THETA_JB</code>、<code>THETA_JC</code>、<code>POWER_OPR</code>、<code>TJ_MAX</code> 和 <code>TC_MAX</code>，每一项只在有值时写入。
          </li>
          <li>EMP 只描述带有封装几何的料号，其余料号会被跳过。</li>
          <li>ODB++ 板子不带钻孔数据，因此它们的 EMN 没有钻孔段。</li>
        </ul>
      </>
    ),
  },
  {
    title: "Export ODB++",
    body: (
      <>
        <p>
          把导入的 ODB++ 压缩包重新打包，只保留热求解器需要的内容，并在 EDA 数据中每个器件旁边注入属性 <code>rjb</code> 和 <code>rjc</code>。输出保持输入的容器格式（输入 <code>.zip</code>，输出也是 <code>.zip</code>）。
        </p>
        <p>只写入 Rjb 和 Rjc，数值取自器件库；功耗、高度以及在工作区中做的修改都不会写入，这些请用 ECXML 或 Excel 导出。</p>
        <p>
          它需要项目导入时的 ODB++ 压缩包：本次启动程序以来导入的压缩包，或重新打开的 <code>.ovproj</code> 中保存的压缩包路径。没有压缩包时（IDF 板子，或没有保存路径的工程），菜单项照样可以点击，并以 <Term>Nothing to export</Term> 提示说明原因。
        </p>
      </>
    ),
  },
  {
    title: "Export ECXML",
    body: (
      <>
        <p>
          写出板子的 <code>_cleaned.ecxml</code>：整个组件的中性 XML 模型，PCB 作为板对象，每个激活器件一个带功耗的块。
        </p>
        <ul>
          <li>器件尺寸取自封装，否则取料号的长度和宽度（默认 2 mm），并应用旋转和面别；高度默认 1.5 mm。</li>
          <li>顶面器件位于板子顶面之上，底面器件悬挂在板子下方。</li>
          <li>
            写入两种内置材料：<code>PCB_Default</code>（板子）和 <code>Component_Default</code>（器件）。
          </li>
          <li>导出需要大于零的 PCB 厚度。</li>
        </ul>
      </>
    ),
  },
  {
    title: "Export Thermal Via ECXML",
    body: (
      <>
        <p>把每个器件下方的过孔场建模为独立的块模型，可以叠加在板子模型上。</p>
        <h4>步骤 1：打开对话框</h4>
        <p>
          <Term>Tool &gt; Export Thermal Via ECXML</Term> 会打开一个对话框，而不是立即导出。
        </p>
        <h4>步骤 2：设置选项</h4>
        <ul>
          <li>
            <Term>Component Side</Term>：<Term>Top + Bottom</Term>、<Term>Top Only</Term> 或 <Term>Bottom Only</Term>；
          </li>
          <li>
            <Term>PCB Thickness (mm)</Term>：从项目中填入，在这里修改也会更新项目的厚度；
          </li>
          <li>
            <Term>Material</Term>：来自材料库，存在 Via-3810 时默认选中它。
          </li>
        </ul>
        <h4>步骤 3：导出</h4>
        <p>
          文件按面别选择命名：<code>_thermal_via_both.ecxml</code>、<code>_thermal_via_top.ecxml</code> 或 <code>_thermal_via_bottom.ecxml</code>。
        </p>
        <ul>
          <li>
            每个块命名为 <code>TVIA_</code> 加位号，功耗为零；
          </li>
          <li>块的占地面积取自封装外形，经过旋转，底面器件还会镜像；</li>
          <li>无论顶面还是底面器件，每个块都从板子底面向上贯穿整个板厚；</li>
          <li>带有水平和垂直导热系数的材料按正交各向异性写入，否则写入一个各向同性值。</li>
        </ul>
        <p>
          此导出需要真实的封装几何，没有默认尺寸：没有封装的激活器件会被直接跳过，不作提示，因此 IDF 板子需要它的 <code>.emp</code>。
        </p>
      </>
    ),
  },
  {
    title: "Export Thermal Pad ECXML",
    body: (
      <>
        <p>在每个器件的外表面放置一层 TIM。</p>
        <p>
          对话框选项：<Term>Component Side</Term>、<Term>Pad Thickness (mm)</Term>（默认 1 mm，所有导热垫相同）、<Term>PCB Thickness (mm)</Term> 和 <Term>Material</Term>（存在 TIM-3 时默认选中）。
        </p>
        <ul>
          <li>
            每个块命名为 <code>TPAD_</code> 加位号，功耗为零；
          </li>
          <li>
            选择两面时生成两个组件 <code>Thermal_Pads_Top</code> 和 <code>Thermal_Pads_Bottom</code>，只选一面时只生成该面的组件；
          </li>
          <li>顶面器件的导热垫直接位于器件顶面之上并向上延伸，底面器件的导热垫位于器件底面之下；</li>
          <li>导热垫的占地面积跟随封装，否则取料号的长度和宽度（默认 2 mm），所以与过孔导出不同，每个激活器件都会得到一个导热垫；</li>
          <li>所有导热垫共用一个厚度，这里不使用 Thermal 标签页中按料号设置的 TIM 厚度。</li>
        </ul>
      </>
    ),
  },
  {
    title: "Export Layer Material Map",
    body: (
      <>
        <p>
          把层叠中的每一层栅格化到覆盖整块板子的同一张网格上，逐格记录该层的材料是否存在，写出一个以板子命名、以 <code>_layer_map.zip</code> 结尾的 ZIP：
        </p>
        <ul>
          <li>
            每层一张 PNG 掩膜，文件名为层名（小写，空白换成下划线）加 <code>_layer.png</code>；第一层的掩膜另有一份 <code>top_layer.png</code>；
          </li>
          <li>
            <code>layer_map.csv</code>：每层一行，给出板框范围、材料、类型、面别、覆盖率（<code>coverage_ratio</code>）和掩膜来源（<code>source</code>）；
          </li>
          <li>
            <code>layer_map_pixels.csv</code>：每个有材料的网格单元一行：层名、列号、行号和单元中心的 x、y 坐标（mm）。
          </li>
        </ul>
        <p>
          层、类型和材料名取自 <Term>Tool &gt; PCB Stackup Editor...</Term> 中的层叠；项目没有层叠时使用 TOP、INNER1、BOTTOM 三层。网格的行列数按板框的长宽比取定（正方形板子为 160 × 160，每边至少 80 格）；板外和钻孔处没有材料。
        </p>
        <Callout kind="warning" title="只有 ODB++ 图形才是真实分布">
          ODB++ 源压缩包可用时（本次导入的压缩包，或项目中保存的压缩包路径），掩膜来自各层的真实图形，<code>source</code> 为 <code>odb_geometry</code>；否则（IDF 板子，或找不到压缩包的项目）每层只是近似的覆盖图案，<code>source</code> 为 <code>board_approximation</code>，不能当作真实的铜分布。
        </Callout>
      </>
    ),
  },
  {
    title: "Export STEP Solid",
    body: (
      <>
        <p>真实的实体几何：板子按厚度拉伸并挖去钻孔，每个器件一个实体。</p>
        <p>
          对话框询问导出哪些器件：<Term>All components</Term>（项目中的所有器件，无论是否激活）或 <Term>Current canvas visible components</Term>（画布上可见的器件：遵循 <Term>Show active only</Term>，在 2D 中还遵循隐藏标记和 Top/Bottom 筛选）。随后选择 <code>.step</code> 的保存位置。
        </p>
        <p>板子和器件都带有名称和颜色，便于在 CAD 中区分；器件实体由封装外形拉伸而成，否则为简单方块；圆弧和圆保持为真实曲线。</p>
      </>
    ),
  },
  {
    title: "Export FloEFD DAR Ovirez (Excel)",
    body: (
      <>
        <p>
          写出板子的 <code>_floefd.xlsx</code>，其中只有一个工作表 <code>Active Components</code>：每个激活器件一行，表头下方有一行单位。
        </p>
        <HelpTable
          head={["列", "来源", "为空时的默认值"]}
          rows={[
            ["Reference Designator", "器件位号", "—"],
            ["Thermal Model ID", "器件库中的热模型文件名", "空白"],
            ["Model Type", "Rjb 和 Rjc 均存在时为 2Resistor，否则 Simple", "—"],
            ["Filtered", "始终为 0", "—"],
            ["Max T. Junction", "料号 Tj Limit", "90"],
            ["Max T. Case", "料号 Tc Limit", "75"],
            ["Resistance J/B", "料号 Rjb", "1e10"],
            ["Resistance J/C", "料号 Rjc", "1e10"],
            ["Power", "实例功耗", "0"],
          ]}
        />
        <p>默认热阻取得非常大，是为了把缺少数据的器件标记为热绝缘，这样缺失的数据会在求解器中暴露出来。</p>
      </>
    ),
  },
  {
    title: "Diagnostics",
    body: (
      <>
        <p>
          <Term>Tool &gt; Diagnostics</Term> 打开一份报告，列出解析板子时发现的所有问题；ODB++ 导入之后它也会自动打开。
        </p>
        <p>
          报告头部按严重程度统计问题数量，随后是导入元数据和问题列表；每个问题显示来源（EMN、EMP 或 ODB）、严重程度和代码，IDF 问题还显示段名和行号。
        </p>
        <ul>
          <li>IDF 报告给出 IDF 版本、创建工具、单位以及器件和封装的数量，EMN 和 EMP 的问题分开列出；板文件旁边找不到 <code>.emp</code> 时，EMP 问题中列出 <code>EMP_FILE_NOT_FOUND</code>，并写明查找的文件名；</li>
          <li>ODB++ 报告给出压缩包的条目数、匹配到的布局文件、层叠的层、板子尺寸和厚度、使用的旋转模式，以及有多少器件高度是直接读取的、由器件库推得的或仍然缺失的。</li>
        </ul>
        <p>
          报告中的 <Term>Generated At</Term> 是导入的时间。<code>.ovproj</code> 工程文件不保存导入时的诊断：重新打开的工程，报告会说明这一点；要查看诊断，请重新导入板子。
        </p>
        <p>
          底部的 <Term>Export JSON</Term> 把整份报告保存下来，便于分享或存档。
        </p>
      </>
    ),
  },
  {
    title: "故障排除",
    body: (
      <>
        <h4>ECXML 导出提示无法生成模型</h4>
        <p>几乎总是因为 PCB 厚度为零或没有激活的器件。请在状态栏或层叠编辑器中设置厚度，并检查激活器件的数量。</p>
        <h4>部分器件缺少热过孔块</h4>
        <p>
          这些器件没有封装几何，或者封装的宽度或高度为零。请确认已加载 <code>.emp</code>；在 3D 视图中，这类器件显示为小的简单方块。
        </p>
        <h4>导出的功耗值全为零</h4>
        <p>
          功耗按实例设置：在 Instance 标签页中填写；或者在器件库中为该料号设置 <Term>Default Power (W)</Term>，然后执行 <Term>Library &gt; Refresh From Library</Term>；也可以在 Part 标签页中填好 <Term>Power (W)</Term> 后点 <Term>Update Part Library</Term> 写回器件库，该料号所有没有手动功耗的实例会立即取得这个功耗。由器件库或 Part 标签页给出的功耗会在每次同步时随料号更新；在 Instance 标签页中手动填写的功耗保持不变。
        </p>
        <h4>导出中缺少某个器件</h4>
        <p>该器件必须标记为 Active；Hide/Visible 标记不影响导出，Active 才会。</p>
        <h4>Export ODB++ 提示 Nothing to export</h4>
        <p>它需要项目导入时的 ODB++ 压缩包。IDF 板子没有压缩包，请改用其他导出；ODB++ 项目请重新导入压缩包，或打开保存了压缩包路径的工程。</p>
      </>
    ),
  },
];

/** "/help/exports". */
export function HelpExportsPage() {
  return (
    <>
      <h1>导出指南</h1>
      <p>本页介绍的所有功能都在 Tool 菜单中，导出作用于工作区中打开的板子。</p>
      <NumberedSections sections={SECTIONS} />
    </>
  );
}
