import { Callout, HelpTable, NumberedSections, Term } from "./helpElements";
import type { HelpSection } from "./helpElements";

const SECTIONS: HelpSection[] = [
  {
    title: "可以做什么",
    body: (
      <ul>
        <li>按名称或备注搜索材料；</li>
        <li>添加、编辑和删除材料；</li>
        <li>导热系数可以填一个各向同性的值，也可以分别填写面内和法向的值。</li>
      </ul>
    ),
  },
  {
    title: "表格",
    body: (
      <>
        <p>列：Name、k、Density、Cp、Emissivity、Notes、Actions。</p>
        <ul>
          <li>
            k 列对各向同性材料显示一个数，对各向异性材料显示用 <code>/</code> 连接的水平值和垂直值（Via-3810 显示 <code>38/10</code>）；
          </li>
          <li>过长的备注会被截断，鼠标停在该行上时显示全文；</li>
          <li>搜索框在输入时即按名称和备注筛选。</li>
        </ul>
      </>
    ),
  },
  {
    title: "添加或编辑材料",
    body: (
      <>
        <HelpTable
          head={["字段", "说明"]}
          rows={[
            ["Name", "必填，且必须唯一"],
            ["Conductivity Type", "Isotropic 或 Bidirectional"],
            ["k Isotropic (W/m.K)", "各向同性模式使用"],
            ["k Horizontal (W/m.K)", "面内导热系数，双向模式使用"],
            ["k Vertical (W/m.K)", "法向导热系数，双向模式使用"],
            ["Density (kg/m3)", ""],
            ["Specific Heat (J/kg.K)", ""],
            ["Emissivity", "名义范围 0 至 1"],
            ["Notes", "自由文本，也会被搜索"],
          ]}
        />
        <p>
          <Term>Isotropic</Term> 会把两个方向的输入置灰，在所有方向上使用同一个值；<Term>Bidirectional</Term> 会把各向同性输入置灰，分别使用面内和法向的值，这是过孔场和层状材料的常用选择。切换模式时已输入的值会保留。重新打开一种材料时，它的模式由保存的数值推断，而不是记住上次的选择。
        </p>
        <Callout kind="warning" title="空白数值会保存为零">
          只有名称会被校验；留空的导热系数、密度、比热或发射率会被保存为零，不会有任何警告。
        </Callout>
      </>
    ),
  },
  {
    title: "内置材料",
    body: (
      <>
        <p>新的数据库一开始就带有十种参考材料，这样导出功能从一开始就能使用：</p>
        <HelpTable
          head={["名称", "k (W/m·K)", "密度 (kg/m³)", "比热 (J/kg·K)", "发射率"]}
          rows={[
            ["Copper", "385", "8960", "385", "0.20"],
            ["Aluminum 6061", "167", "2700", "896", "0.85"],
            ["FR-4", "0.30", "1850", "1200", "0.90"],
            ["Solder (SAC305)", "58", "7400", "230", "0.15"],
            ["Silicon", "130", "2330", "700", "0.70"],
            ["Ceramic (Alumina)", "24", "3900", "880", "0.80"],
            ["TIM-3", "3", "2500", "1000", "0.95"],
            ["TIM-6", "6", "2500", "1000", "0.95"],
            ["Via-3810", "面内 38 / 法向 10", "8900", "385", "0.35"],
            ["Typical Plastic Package", "5", "2000", "395", "0.92"],
          ]}
        />
        <p>Via-3810 和 TIM-3 分别是热过孔和导热垫导出对话框中默认选中的材料。</p>
        <Callout kind="warning" title="四种材料由应用管理">
          TIM-3、TIM-6、Via-3810 和 Typical Plastic Package 在每次启动程序时都会重新写入：对它们的修改会被还原，删除后下次启动又会出现。自定义的数值请保存在一个新名称的副本中。
        </Callout>
      </>
    ),
  },
  {
    title: "删除",
    body: (
      <p>
        垃圾桶图标会先要求确认，然后立即删除该材料。器件按名称引用材料，会保留已删除材料的名称，所以删除一种正在使用的材料之后，值得检查一下器件库的 Material 列。
      </p>
    ),
  },
  {
    title: "材料的使用场景",
    body: (
      <ul>
        <li>器件：器件的材料随器件一起进入项目；</li>
        <li>Thermal Via ECXML：使用导出对话框中选择的材料；双向材料按正交各向异性写入，水平值用于 X 和 Y，垂直值用于 Z；</li>
        <li>Thermal Pad ECXML：同样，每次导出时选择。</li>
        <li>
          Export Layer Material Map：<code>layer_map.csv</code> 写入的是层叠中每层的材料名（<Term>PCB Stackup Editor</Term> 的 Material），不读取本材料库中的数值。
        </li>
        <li>
          Export ECXML 的板子模型使用内置的 <code>PCB_Default</code> 和 <code>Component_Default</code> 材料，而不是本材料库中的材料。
        </li>
      </ul>
    ),
  },
  {
    title: "故障排除",
    body: (
      <>
        <h4>保存失败且无明确原因</h4>
        <p>材料名称必须唯一；以已存在的名称保存新材料会被拒绝。</p>
        <h4>编辑在重启后恢复原样</h4>
        <p>该材料是四种由应用管理的材料之一；用另一个名称保存副本即可保留修改。</p>
        <h4>k 显示一个数而预期两个</h4>
        <p>
          显示跟随保存的数值，面内和法向数值相等时只显示一个数；重新打开该材料并设为 <Term>Bidirectional</Term>。
        </p>
        <h4>列表为空</h4>
        <p>
          清空搜索框；如果列表仍然为空，请检查 <Term>Tool &gt; Option</Term> 中的数据库路径。新位置上的数据库只包含十种内置材料。
        </p>
      </>
    ),
  },
];

/** "/help/material-library". */
export function HelpMaterialLibraryPage() {
  return (
    <>
      <h1>材料库指南</h1>
      <p>
        材料定义了器件以及热过孔和导热垫导出所使用的热属性；本页面从 <Term>Library &gt; Material Library</Term> 打开。
      </p>
      <NumberedSections sections={SECTIONS} />
    </>
  );
}
